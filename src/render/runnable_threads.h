// How many threads of the whole machine are running or waiting for a
// processor right now (the fourth field of /proc/loadavg, "R/T"): the
// machine's other work, which threads of ours would share the processors
// with. Read between frames, so that no more threads are tried than the
// processors have room for.
#pragma once
#include <cstdint>

class RunnableThreads {
public:
    RunnableThreads();
    ~RunnableThreads();
    RunnableThreads(const RunnableThreads&) = delete;
    RunnableThreads& operator=(const RunnableThreads&) = delete;

    // The count now, the reading thread included; -1 when the system does
    // not say.
    int32_t read();

private:
    // /proc/loadavg, kept open; unused where the system has no such file.
    [[maybe_unused]] int file_ = -1;
};

// The R of "L1 L5 L15 R/T PID" (the text of /proc/loadavg); -1 when the
// text is not of that form.
int32_t runnable_of_loadavg(const char* text);
