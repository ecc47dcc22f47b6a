// Outputs that wait (a FIFO without a reader, or one that reads no more),
// pipes that close and a full file-size limit: a stop signal always ends
// ombix-render with its code, and no temporary file stays.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "render_tool.h"

namespace {

using Clock = std::chrono::steady_clock;

// ombix-render in the scene's folder with the scene's texture, standard
// error into a file; the child's pid.
pid_t start_tool(const rtool::Scene& scene, const std::vector<std::string>& args, const std::string& err_file) {
    std::vector<std::string> argv = {rtool::tool_path(), "--texture", "tex.chunky"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("cube.lwo");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(scene.dir().c_str()) != 0) _exit(126);
        const int null = open("/dev/null", O_RDWR);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        std::vector<char*> pointers;
        for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    return pid;
}

// The wait status, or -1 when the child still runs after limit (it is then
// killed).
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

struct StopSignal {
    int signal;
    int exit_code;
};
constexpr StopSignal stop_signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};

// A FIFO as the output: without a reader the open waits as a shell's
// redirection would; with a reader that reads nothing the writes wait. Either
// wait ends with the stop signal, and the run with its code.
TEST(OutputSignals, AStopSignalEndsARunThatWaitsOnAFifo) {
    for (bool reader : {false, true}) {
        for (const StopSignal& s : stop_signals) {
            SCOPED_TRACE(std::string(reader ? "a reader that reads nothing, " : "no reader, ") +
                         strsignal(s.signal));
            rtool::Scene scene;
            const std::string fifo = scene.file("out.gif");
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            // Opened without blocking and never read: the pipe fills up. The
            // run is long enough (a frame takes well under a millisecond) that
            // it is still running, or waiting on the FIFO, when the signal comes.
            const int held = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
            const std::string err = scene.file("err.txt");
            const pid_t pid =
                start_tool(scene, {"--size", "512x512", "--frames", "1000000", "--out", "out.gif"}, err);
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "ended before the signal: " << test::read_file(err);
            kill(pid, s.signal);
            const int status = wait_up_to(pid, std::chrono::milliseconds(5000));
            if (held >= 0) close(held);
            ASSERT_NE(status, -1) << "still running 5 s after the signal";
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), s.exit_code) << test::read_file(err);
            EXPECT_TRUE(S_ISFIFO([&] {
                struct stat st {};
                lstat(fifo.c_str(), &st);
                return st.st_mode;
            }()));
            EXPECT_EQ(scene.outputs(), (std::vector<std::string>{"err.txt", "out.gif"}));
        }
    }
}

// Standard error into a pipe that closes (the first line through head): the
// run goes on to its end and writes its output whole.
TEST(OutputSignals, AClosedPipeOnStandardErrorNeitherKillsTheRunNorLeavesATemporaryFile) {
    rtool::Scene scene;
    const std::string command = "cd '" + scene.dir() + "' && '" + rtool::tool_path() +
                                "' --texture tex.chunky --frames 60 --out anim.gif cube.lwo 2>&1 | head -n 1 "
                                ">/dev/null; exit ${PIPESTATUS[0]}";
    test::ChildResult r = test::run_child({"/bin/bash", "-c", command});
    EXPECT_EQ(r.exit_code, 0) << "signal " << r.signal << ": " << r.err;
    EXPECT_EQ(scene.outputs(), std::vector<std::string>{"anim.gif"});
    EXPECT_GT(test::read_file(scene.file("anim.gif")).size(), 1000u);
}

// A file-size limit smaller than the output: a write error with the
// system's words, exit code 1, no file.
TEST(OutputSignals, AFullFileSizeLimitIsAnErrorMessage) {
    rtool::Scene scene;
    const std::string command = "ulimit -f 8 && cd '" + scene.dir() + "' && exec '" + rtool::tool_path() +
                                "' --texture tex.chunky --size 512x512 --out big.pgm cube.lwo";
    test::ChildResult r = test::run_child({"/bin/bash", "-c", command});
    EXPECT_EQ(r.exit_code, 1) << "signal " << r.signal;
    EXPECT_NE(r.err.find("ombix-render: cannot write big.pgm: File too large"), std::string::npos) << r.err;
    EXPECT_TRUE(scene.outputs().empty()) << scene.outputs().front();
}

// The longest name a folder takes is an output like any other.
TEST(OutputSignals, AnOutputNameOf254CharactersIsWritten) {
    rtool::Scene scene;
    const std::string name = std::string(250, 'f') + ".pgm";
    test::ChildResult r = scene.run({"--out", name});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(scene.outputs(), std::vector<std::string>{name});
}

}  // namespace
