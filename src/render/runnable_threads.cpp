/*
 * Counts runnable threads by rereading one descriptor, held from constructor to destructor, and
 * parsing its text. Any failure gives -1, as does a build without Linux or threads.
 */
#include "render/runnable_threads.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__) && !defined(OMBIX_NO_THREADS)
#include <fcntl.h>
#include <unistd.h>
#endif

int32_t runnable_of_loadavg(const char* text) {
    // Past the three load averages to the first digit of R.
    const char* at = text;
    for (int field = 0; field < 3; ++field) {
        while (*at == ' ') ++at;
        if (*at == '\0') return -1;
        while (*at != ' ' && *at != '\0') ++at;
    }
    while (*at == ' ') ++at;
    char* end = nullptr;
    const long runnable = std::strtol(at, &end, 10);
    // In "0.50 0.40 0.30 2/345 678" strtol stops at the slash with 2; without a digit or slash
    // there the text is refused.
    if (end == at || *end != '/' || runnable < 0) return -1;
    return runnable > INT32_MAX ? INT32_MAX : static_cast<int32_t>(runnable);
}

#if defined(__linux__) && !defined(OMBIX_NO_THREADS)

RunnableThreads::RunnableThreads() : file_(open("/proc/loadavg", O_RDONLY | O_CLOEXEC)) {}

RunnableThreads::~RunnableThreads() {
    if (file_ >= 0) close(file_);
}

int32_t RunnableThreads::read() {
    if (file_ < 0) return -1;
    // The file is made afresh at each read from its start.
    char text[128];
    // Offset 0 rereads from the start without a seek, and one byte stays free for the terminator.
    const ssize_t got = pread(file_, text, sizeof text - 1, 0);
    if (got <= 0) return -1;
    text[got] = '\0';
    return runnable_of_loadavg(text);
}

#else

RunnableThreads::RunnableThreads() = default;
RunnableThreads::~RunnableThreads() = default;
int32_t RunnableThreads::read() { return -1; }

#endif
