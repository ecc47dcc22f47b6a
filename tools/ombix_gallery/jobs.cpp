/*
 * Runs a list of commands as child processes, a limited number at a time, and hands the outcome of
 * each to a callback. run_jobs is a single-threaded loop: it fills free slots through start, polls
 * the pipes of the running children, collects their output and reaps those that have ended or run
 * out of time. Each child leads a process group of its own, so that its descendants can be killed
 * with it. job_failure afterwards turns a result into a short reason.
 */
#include "jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Limit for each of the two streams of a job. Output beyond it is still read but dropped, so a
// talkative child does not block on a full pipe.
constexpr std::size_t kept_output = 64 * 1024;

using Clock = std::chrono::steady_clock;

struct Running {
    std::size_t index = 0;
    pid_t pid = -1;
    // The parent's read ends; -1 marks a closed one, which the poll loop leaves out.
    int fds[2] = {-1, -1};  // standard output, standard error
    Clock::time_point deadline;
    JobResult result;
    bool reaped = false;
};

// Resetting fd to -1 makes a second call harmless; otherwise it could close a descriptor that has
// since been given to another job.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(char* const* argv, int out_fd, int err_fd, const JobLimits& limits) {
    ::setpgid(0, 0);
    // Reads from standard input find its end at once. A job in its own group that read from the
    // terminal would be stopped by the system instead.
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(err_fd, STDERR_FILENO);
    // A crashing job leaves no core file behind.
    struct rlimit none {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    if (limits.memory_bytes > 0) {
        struct rlimit memory {static_cast<rlim_t>(limits.memory_bytes), static_cast<rlim_t>(limits.memory_bytes)};
        ::setrlimit(RLIMIT_AS, &memory);
    }
    if (limits.seconds > 0) {
        // The soft limit sends SIGXCPU, which job_failure recognises; the hard limit a second
        // later kills a process that ignores it. This is processor time, while the deadline in
        // start is elapsed time.
        struct rlimit cpu {static_cast<rlim_t>(limits.seconds), static_cast<rlim_t>(limits.seconds) + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
    }
    ::execv(argv[0], argv);
    // Reached only when execv failed. The text goes down the error pipe, so the parent gets it
    // like any other message of the job.
    const char* reason = std::strerror(errno);
    const char* prefix = "cannot run ";
    (void)!::write(STDERR_FILENO, prefix, std::strlen(prefix));
    (void)!::write(STDERR_FILENO, argv[0], std::strlen(argv[0]));
    (void)!::write(STDERR_FILENO, ": ", 2);
    (void)!::write(STDERR_FILENO, reason, std::strlen(reason));
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(127);
}

bool start(const std::vector<std::string>& command, std::size_t index, const JobLimits& limits, Running& job) {
    std::vector<char*> argv;
    // Built before the fork, so that the child need not allocate. The pointers lead into command,
    // which must outlive the call.
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of the programs that are started; the copies dup2
    // makes on 1 and 2 do stay open.
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        return false;
    }
    // exec_child does not return, so what follows is the parent alone. It has to close its copies
    // of the write ends: while one is open, read never reports the end of the output.
    if (pid == 0) exec_child(argv.data(), out[1], err[1], limits);
    // Also from here, so a kill of the group right after fork finds it.
    ::setpgid(pid, pid);
    ::close(out[1]);
    ::close(err[1]);
    job = Running{};
    job.index = index;
    job.pid = pid;
    job.fds[0] = out[0];
    job.fds[1] = err[0];
    // Without a limit the deadline is a million seconds away, about eleven and a half days.
    job.deadline = Clock::now() + std::chrono::seconds(limits.seconds > 0 ? limits.seconds : 1000000);
    return true;
}

// The negative number addresses the whole group, the second call the child itself in case the
// group does not exist. Call it before reap: once reaped, the number may belong to another
// process.
void kill_job(Running& job) {
    ::kill(-job.pid, SIGKILL);
    ::kill(job.pid, SIGKILL);
}

// Reaps the child when it has ended; with wait, waits for it.
bool reap(Running& job, bool wait) {
    int status = 0;
    pid_t got;
    do got = ::waitpid(job.pid, &status, wait ? 0 : WNOHANG);
    while (got < 0 && errno == EINTR);
    // 0 means that the child is still running, -1 that waitpid failed; neither gives a result.
    if (got != job.pid) return false;
    if (WIFEXITED(status)) {
        job.result.exited = true;
        job.result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        job.result.signal = WTERMSIG(status);
    }
    // Whatever the group left behind goes with it.
    ::kill(-job.pid, SIGKILL);
    job.reaped = true;
    return true;
}

}  // namespace

bool run_jobs(const std::vector<std::vector<std::string>>& commands, int32_t slots, const JobLimits& limits,
              const volatile std::sig_atomic_t* stop,
              const std::function<void(std::size_t, const JobResult&)>& done) {
    if (slots < 1) slots = 1;
    std::vector<Running> running;
    std::size_t next = 0;
    while (next < commands.size() || !running.empty()) {
        // Jobs killed here and commands not yet started are not passed to done, which is how the
        // caller can tell them from failures. The kill comes before the waiting reap, so the wait
        // is short.
        if (stop && *stop) {
            for (Running& job : running) {
                kill_job(job);
                close_fd(job.fds[0]);
                close_fd(job.fds[1]);
                reap(job, true);
            }
            return false;
        }
        while (next < commands.size() && static_cast<int32_t>(running.size()) < slots) {
            Running job;
            if (!start(commands[next], next, limits, job)) {
                // A command that cannot be started still gets its call of done, with the reason
                // where a child's own message would be.
                JobResult failed;
                failed.err = std::string("cannot start a process: ") + std::strerror(errno) + "\n";
                done(next++, failed);
                continue;
            }
            running.push_back(std::move(job));
            ++next;
        }
        // Wait for output, an end of output, or the nearest deadline.
        std::vector<pollfd> polled;
        // owner[p] gives the job and stream of polled[p]. The indexes hold because running is not
        // changed before the reads are over.
        std::vector<std::pair<std::size_t, int>> owner;
        const Clock::time_point now = Clock::now();
        // At most a tenth of a second, because a child that has closed both pipes but not yet
        // ended has no descriptor left to wake the poll.
        auto wait = std::chrono::milliseconds(100);
        for (std::size_t j = 0; j < running.size(); ++j) {
            for (int s = 0; s < 2; ++s)
                if (running[j].fds[s] >= 0) {
                    polled.push_back(pollfd{running[j].fds[s], POLLIN, 0});
                    owner.emplace_back(j, s);
                }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(running[j].deadline - now);
            if (left < wait) wait = left < std::chrono::milliseconds(0) ? std::chrono::milliseconds(0) : left;
        }
        // The cast above drops fractions: with 0.4 ms left it gives 0, and the added 1 keeps the
        // loop from spinning until the deadline.
        const int ready = ::poll(polled.data(), polled.size(), static_cast<int>(wait.count()) + 1);
        // An interrupted poll returns -1; the reads are skipped and the next pass looks at the
        // stop flag.
        if (ready > 0) {
            for (std::size_t p = 0; p < polled.size(); ++p) {
                if (polled[p].revents == 0) continue;
                Running& job = running[owner[p].first];
                int& fd = job.fds[owner[p].second];
                std::string& kept = owner[p].second == 0 ? job.result.out : job.result.err;
                char buffer[16384];
                // One read for each ready descriptor, as a second one could block. A closed pipe
                // also shows up in revents and reads as 0 bytes.
                const ssize_t got = ::read(fd, buffer, sizeof buffer);
                if (got > 0) {
                    if (kept.size() < kept_output)
                        kept.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(got), kept_output - kept.size()));
                } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                    close_fd(fd);
                }
            }
        }
        // Ended, or out of time.
        for (std::size_t j = 0; j < running.size();) {
            Running& job = running[j];
            bool finished = false;
            // Tested before the normal end, so a job past its deadline is reported as timed out
            // even if its pipes have just closed.
            if (Clock::now() >= job.deadline) {
                kill_job(job);
                job.result.timed_out = true;
                close_fd(job.fds[0]);
                close_fd(job.fds[1]);
                finished = reap(job, true);
            } else if (job.fds[0] < 0 && job.fds[1] < 0) {
                // Reaped only after both streams have ended, so the result holds the last of the
                // output.
                finished = reap(job, false);
            }
            if (!finished) {
                ++j;
                continue;
            }
            done(job.index, job.result);
            // The next job moves into place j, so j is not advanced here.
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
    return true;
}

std::string job_failure(const JobResult& r, const JobLimits& limits) {
    // Comes first because such a job was also killed by a signal and would otherwise be reported
    // as a crash.
    if (r.timed_out) return "took longer than " + std::to_string(limits.seconds) + " s (stopped)";
    if (!r.exited && r.signal == SIGXCPU)
        return "used more than " + std::to_string(limits.seconds) + " s of processor time (stopped)";
    // The last line it printed, without the program's name before it.
    std::string line;
    std::size_t end = r.err.size();
    while (end > 0 && (r.err[end - 1] == '\n' || r.err[end - 1] == '\r')) --end;
    if (end > 0) {
        const std::size_t start = r.err.rfind('\n', end - 1);
        // For "a\nombix-render: bad file\n" end is 24 and start is 1, so the line is the 22
        // characters from 2 on; without the name it reads "bad file".
        line = r.err.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos && line.compare(0, colon, "ombix-render") == 0) line = line.substr(colon + 2);
        if (line.size() > 300) line = line.substr(0, 300) + "...";
    }
    if (!r.exited && r.signal != 0) {
        // Signal 11 gives "crashed (SIGSEGV)" on common Linux machines; a signal without a short
        // name is shown by its number.
        std::string crash = std::string("crashed (") + (sigabbrev_np(r.signal) ? "SIG" : "signal ") +
                            (sigabbrev_np(r.signal) ? sigabbrev_np(r.signal) : std::to_string(r.signal)) + ")";
        return line.empty() ? crash : crash + ": " + line;
    }
    if (!line.empty()) return line;
    if (r.exited && r.exit_code != 0) return "exit code " + std::to_string(r.exit_code);
    // The child ended with code 0 and said nothing on standard error, yet the caller asks for a
    // reason.
    return "no thumbnail was written";
}
