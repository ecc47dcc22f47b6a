#include "render/thread_ceiling.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#if defined(__linux__) && !defined(OMBIX_NO_THREADS)
#include <sched.h>
#endif

int32_t quota_threads(int64_t quota, int64_t period) {
    if (quota <= 0 || period <= 0) return 0;
    const int64_t threads = (quota + period - 1) / period;
    return threads > INT32_MAX ? INT32_MAX : static_cast<int32_t>(threads);
}

int32_t quota_threads_of_cpu_max(const char* text) {
    char* end = nullptr;
    const long long quota = std::strtoll(text, &end, 10);
    if (end == text) return 0;  // "max", or nothing readable
    const char* rest = end;
    const long long period = std::strtoll(rest, &end, 10);
    if (end == rest) return 0;
    return quota_threads(quota, period);
}

namespace {

#if defined(__linux__) && !defined(OMBIX_NO_THREADS)

// The first line of a small file; empty when it cannot be read.
std::string first_line(const std::string& path) {
    std::string line;
    if (std::FILE* file = std::fopen(path.c_str(), "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, file)) line = buffer;
        std::fclose(file);
    }
    return line;
}

int64_t number_in(const std::string& path) {
    const std::string text = first_line(path);
    if (text.empty()) return 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The smaller of two limits, where 0 is none.
int32_t tighter(int32_t a, int32_t b) { return a == 0 ? b : b == 0 ? a : a < b ? a : b; }

// The quota of the process's cgroup and of every cgroup above it (each
// limits those below), as /proc/self/cgroup names them: "0::PATH" for the
// unified hierarchy, "N:cpu,cpuacct:PATH" for the cpu controller of the old
// one. 0 when none is set or none can be read.
int32_t cgroup_quota_threads() {
    std::FILE* file = std::fopen("/proc/self/cgroup", "r");
    if (!file) return 0;
    int32_t threads = 0;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        bool unified = controllers.empty();
        bool cpu = false;
        for (std::size_t at = 0; !unified && at <= controllers.size();) {
            std::size_t comma = controllers.find(',', at);
            if (comma == std::string::npos) comma = controllers.size();
            cpu |= controllers.compare(at, comma - at, "cpu") == 0;
            at = comma + 1;
        }
        if (!unified && !cpu) continue;
        // From the process's own group up to the root of the mount.
        for (;;) {
            if (unified) {
                threads = tighter(threads, quota_threads_of_cpu_max(first_line("/sys/fs/cgroup" + path + "/cpu.max").c_str()));
            } else {
                for (const char* mount : {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu"}) {
                    const std::string group = mount + path;
                    threads = tighter(threads, quota_threads(number_in(group + "/cpu.cfs_quota_us"),
                                                             number_in(group + "/cpu.cfs_period_us")));
                }
            }
            if (path.empty() || path == "/") break;
            const std::size_t slash = path.rfind('/');
            path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
        }
    }
    std::fclose(file);
    return threads;
}

int32_t affinity_threads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return CPU_COUNT(&set);
}

#endif

}  // namespace

int32_t thread_ceiling(int32_t cap) {
#if defined(OMBIX_NO_THREADS)
    (void)cap;
    return 1;
#else
    int64_t threads = std::thread::hardware_concurrency();
    if (threads <= 0) threads = 1;
#if defined(__linux__)
    if (const int32_t mask = affinity_threads(); mask > 0 && mask < threads) threads = mask;
    if (const int32_t quota = cgroup_quota_threads(); quota > 0 && quota < threads) threads = quota;
#endif
    if (threads > cap) threads = cap;
    return threads < 1 ? 1 : static_cast<int32_t>(threads);
#endif
}
