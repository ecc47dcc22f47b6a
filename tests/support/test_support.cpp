/*
 * Lets tests work with real files, environment variables and child processes, and build small
 * model files in memory. Temporary folders and environment changes are undone by destructors, so
 * they last as long as their objects. Failed setup throws, while the lookups answer absence with
 * false or an empty string. The model builders stack up: the big-endian writers fill the data,
 * chunk puts a header before it, and lwob wraps the joined chunks.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

// mkdtemp writes the chosen name over the X's, so the pattern must be a writable array; path_
// takes a copy before that array goes.
TempDir::TempDir() {
    char pattern[] = "/tmp/ombix-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

// The error_code overload keeps a failed removal from throwing, which would end the program from
// inside a destructor.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The flag tells an unset variable from an empty one: {false, ""} is unset again, {true, ""} is
// set to the empty string.
ScopedEnv::~ScopedEnv() {
    for (const auto& [name, old] : saved_) {
        if (old.first) setenv(name.c_str(), old.second.c_str(), 1);
        else unsetenv(name.c_str());
    }
}

// Must run before each change. Just the first value per name is kept: if X is "a" and is set to
// "b" and then "c", "a" comes back.
void ScopedEnv::remember(const std::string& name) {
    if (saved_.count(name)) return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = {value != nullptr, value ? value : ""};
}

void ScopedEnv::set(const std::string& name, const std::string& value) {
    remember(name);
    setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::unset(const std::string& name) {
    remember(name);
    unsetenv(name.c_str());
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so a path that cannot be opened ends
    // here too.
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as an empty string; use file_exists to tell the two apart.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

ChildResult run_child(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env,
                      const std::string& cwd, int timeout_seconds) {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // Applied after the fork, so the test program's own environment stays as it was.
        for (const auto& [key, value] : env) {
            if (value == "\x01") unsetenv(key.c_str());
            else setenv(key.c_str(), value.c_str(), 1);
        }
        // Exit code 126 means the folder could not be entered, 127 below that the program could
        // not be started. _exit skips the exit handlers copied from the parent.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, and a relative program path is resolved from cwd, since
        // chdir has already run.
        execv(args[0], args.data());
        _exit(127);
    }
    // A pipe reports its end once every write end is closed, so the parent must drop its own
    // copies or the loop would run until the deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);
    ChildResult result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    bool killed = false;
    // Both pipes are read in one loop; draining them in turn could block a child that had filled
    // the other one.
    while (open_fds > 0) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // On a timeout or an interrupted call, go back and work out the time left against the one
        // deadline for the whole run.
        if (poll(fds, 2, left) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up must be read too, because the read that returns 0 is what closes the pipe.
            // poll skips entries whose fd is -1.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(got));
            }
        }
    }
    for (auto& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (killed) result.err += "\n[test: child killed after timeout]\n";
    return result;
}

std::string build_dir() { return OMBIX_BUILD_DIR; }
std::string source_dir() { return OMBIX_SOURCE_DIR; }

// A plain file of that name also gives the empty string.
std::string shared_testdata(const std::string& sub) {
    std::string path = std::string(OMBIX_TESTDATA) + "/" + sub;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    return path;
}

void put_be32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void put_be16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));
}

// Copies the bit pattern, not the number: 1.0f is written as 3F 80 00 00.
void put_float(std::string& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    put_be32(out, bits);
}

// id must hold at least four characters. The length leaves out the eight header bytes.
std::string chunk(const char* id, const std::string& data) {
    std::string out(id, 4);
    put_be32(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

// The extra 4 counts the "LWOB" type: 20 bytes of chunks give a length of 24 and a result of 32
// bytes.
std::string lwob(const std::string& chunks) {
    std::string out = "FORM";
    put_be32(out, static_cast<uint32_t>(chunks.size() + 4));
    return out + "LWOB" + chunks;
}

std::string pnts(const std::vector<float>& xyz) {
    std::string data;
    for (float v : xyz) put_float(data, v);
    return chunk("PNTS", data);
}

// Each polygon is its point count, its indices and the surface number; a triangle takes 2 + 6 + 2
// = 10 bytes.
std::string pols(const std::vector<std::vector<uint16_t>>& polygons) {
    std::string data;
    for (const auto& polygon : polygons) {
        put_be16(data, static_cast<uint16_t>(polygon.size()));
        for (uint16_t index : polygon) put_be16(data, index);
        put_be16(data, 1);
    }
    return chunk("POLS", data);
}

}  // namespace test
