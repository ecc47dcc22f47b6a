// Running one program per file, several at a time, each in a process of its
// own with limits on time and memory, so that no file can stop, hang or
// crash the whole run.
#pragma once
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct JobLimits {
    int32_t seconds = 30;      // wall-clock time (and processor time) per job
    int64_t memory_bytes = 0;  // address space per job; 0: no limit
};

struct JobResult {
    bool exited = false;   // ended by itself with exit_code
    int exit_code = -1;
    int signal = 0;        // the signal that ended it, when not exited
    bool timed_out = false;  // killed by us after its time ran out
    std::string out;       // the first 64 KiB of each stream
    std::string err;
};

// Runs every command (argv[0] a path to execute), at most slots at a time.
// Each child has standard input from /dev/null, its own process group, no
// core dumps and the limits; done(index, result) is called as each ends,
// from this thread. When *stop becomes non-zero (a signal handler's flag),
// the running children are killed, no more are started, and it returns
// false.
bool run_jobs(const std::vector<std::vector<std::string>>& commands, int32_t slots, const JobLimits& limits,
              const volatile std::sig_atomic_t* stop,
              const std::function<void(std::size_t, const JobResult&)>& done);

// Why a job did not give a result, in a few words: its last line on standard
// error (without the program's name), the signal, or the limit it reached.
std::string job_failure(const JobResult& result, const JobLimits& limits);
