// A quit signal during a long frame: ombix-render abandons the frame, prints
// what a quit prints, leaves no half-written file and exits with 128 + the
// signal's number, within half a second. And the thread settings: --threads
// (with its errors) and OMBIX_THREADS.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <vector>

#include "perf_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string render_tool() { return test::build_dir() + "/ombix-render"; }

// The program started with standard error to a file and nothing on its
// standard input and output.
pid_t start(const std::vector<std::string>& argv, const std::string& err_file) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits for the child up to limit; the exit status, or -1 when it is still
// running (it is then killed).
int wait_up_to(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

struct SignalCase {
    int signal;
    const char* name;
    int exit_code;
    const char* threads;
};

TEST(Interrupt, ASignalDuringALongFrameEndsTheRunAtOnce) {
    ASSERT_TRUE(test::file_exists(render_tool())) << "ombix-render is not built";
    test::TempDir dir;
    const std::string object = dir.file("stall.lwo");
    test::write_file(object, perf::stalling_object());
    const SignalCase cases[] = {{SIGTERM, "SIGTERM", 143, "1"},
                                {SIGINT, "SIGINT", 130, "4"},
                                {SIGHUP, "SIGHUP", 129, "2"}};
    for (const SignalCase& c : cases) {
        const std::string out_folder = dir.file(std::string("out-") + c.name);
        mkdir(out_folder.c_str(), 0700);
        const std::string err = dir.file(std::string("err-") + c.name);
        // Frames of many seconds each: the signal lands in the first.
        const pid_t pid = start({render_tool(), "--size", "1024x1024", "--frames", "50", "--threads", c.threads,
                                 "--texture", test::source_dir() + "/data/Ombix_envmap.chunky", "--out",
                                 out_folder + "/spin.gif", object},
                                err);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "ombix-render ended before the signal: " << test::read_file(err);
        const auto sent = Clock::now();
        kill(pid, c.signal);
        const int status = wait_up_to(pid, std::chrono::milliseconds(5000));
        const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        const std::string printed = test::read_file(err);
        ASSERT_NE(status, -1) << c.name << ": still running 5 s after the signal";
        EXPECT_LT(seconds, 0.5) << c.name << " took " << seconds << " s to end the run";
        ASSERT_TRUE(WIFEXITED(status)) << c.name << ": ended by a signal, not by an exit";
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << printed;
        EXPECT_NE(printed.find(std::string("ombix-render: ") + c.name + " in iteration 1 after 0 of 50 frames"),
                  std::string::npos)
            << printed;
        // The statistics and close_display's lines, as after any quit.
        const std::size_t stats = printed.find("number of frames: 1\n");
        EXPECT_NE(stats, std::string::npos) << printed;
        EXPECT_NE(printed.find("average framerate: ", stats), std::string::npos) << printed;
        EXPECT_NE(printed.find("freescreenbuffers ...\nchangescreenbuffer done\ndone 0\ndone 1\ndone 2\n"),
                  std::string::npos)
            << printed;
        EXPECT_TRUE(files_in(out_folder).empty()) << c.name << " left " << files_in(out_folder).front();
    }
}

TEST(Interrupt, ThreadsOptionTakesOneTo256AndHelpNamesIt) {
    test::TempDir dir;
    const std::string object = dir.file("sphere.lwo");
    test::write_file(object, perf::sphere_object(6, 8));
    // The same texts as OMBIX_THREADS takes: plain digits, no sign or blank.
    for (const char* bad : {"0", "257", "x", "-3", "", "+4", " 4", "0x10", "4.0"}) {
        test::ChildResult r = test::run_child({render_tool(), "--threads", bad, object});
        EXPECT_EQ(r.exit_code, 2) << bad;
        EXPECT_EQ(r.err.rfind(std::string("ombix-render: bad value '") + bad +
                                  "' for --threads: expected a thread count from 1 to 256\n",
                              0),
                  0u)
            << r.err;
    }
    for (const char* good : {"1", "256", "007"}) {
        test::ChildResult r = test::run_child({render_tool(), "--threads", good, "--texture",
                                               test::source_dir() + "/data/Ombix_envmap.chunky", object});
        EXPECT_EQ(r.exit_code, 0) << good << ": " << r.err;
    }
    test::ChildResult help = test::run_child({render_tool(), "--help"});
    EXPECT_NE(help.out.find("--threads N"), std::string::npos) << help.out;
}

TEST(Interrupt, ViewerThreadSettingFromTheEnvironment) {
    const std::string driver = test::build_dir() + "/tests/ombix-headless";
    ASSERT_TRUE(test::file_exists(driver)) << "the test driver is not built";
    test::TempDir dir;
    const std::string object = dir.file("sphere.lwo");
    test::write_file(object, perf::sphere_object(6, 8));
    const std::map<std::string, std::string> settings = {
        {"XDG_RUNTIME_DIR", dir.path()}, {"XDG_CONFIG_HOME", dir.path()}, {"OMBIX_HEADLESS_FILE", ""}};
    auto with = [&](const std::string& threads) {
        std::map<std::string, std::string> env = settings;
        env["OMBIX_THREADS"] = threads;
        return env;
    };
    test::ChildResult one = test::run_child({driver, object}, with("1"), test::source_dir() + "/data");
    test::ChildResult many = test::run_child({driver, object}, with("9"), test::source_dir() + "/data");
    EXPECT_EQ(one.exit_code, 0) << one.err;
    EXPECT_EQ(many.exit_code, 0) << many.err;
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(many.err, "");
    // A value that is not a thread count is named, and the run goes on.
    for (const char* bad : {"0", "many", "300", "4x", "+4", " 4", "-1"}) {
        test::ChildResult r = test::run_child({driver, object}, with(bad), test::source_dir() + "/data");
        EXPECT_EQ(r.exit_code, 0) << bad << ": " << r.err;
        EXPECT_NE(r.err.find(std::string("ombix-headless: OMBIX_THREADS=") + bad +
                             " is not a thread count from 1 to 256; drawing with "),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, one.out) << bad;
    }
}

}  // namespace

// A mesh that takes seconds to import (a grid of 810,000 points, which the
// import refuses only at its end for its point count): a signal during the
// import ends the run with 128 + its number, before any frame.
TEST(Interrupt, ASignalDuringALongImportEndsTheRun) {
    ASSERT_TRUE(test::file_exists(render_tool())) << "ombix-render is not built";
    test::TempDir dir;
    const int n = 900;
    std::string obj;
    obj.reserve(48u << 20);
    char line[96];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            std::snprintf(line, sizeof line, "v %d %d %d\n", i, j, (i * j) % 7);
            obj += line;
        }
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            const int a = i * n + j + 1;
            std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, a + 1, a + n, a + 1, a + n + 1, a + n);
            obj += line;
        }
    const std::string object = dir.file("grid.obj");
    test::write_file(object, obj);
    obj = std::string();
    const std::string err = dir.file("err");
    const pid_t pid = start({render_tool(), "--out", dir.file("grid.png"), object}, err);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the import ended before the signal: " << test::read_file(err);
    const auto sent = Clock::now();
    kill(pid, SIGINT);
    const int status = wait_up_to(pid, std::chrono::milliseconds(10000));
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    const std::string printed = test::read_file(err);
    ASSERT_NE(status, -1) << "still running 10 s after the signal";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << printed;
    EXPECT_NE(printed.find("ombix-render: SIGINT before the first frame; the run ends\n"), std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("LWOB object holds at most"), std::string::npos) << printed;
    EXPECT_FALSE(test::file_exists(dir.file("grid.png")));
    // The importer reads on between its points of asking; a few seconds at most.
    EXPECT_LT(seconds, 3.0);
}
