// How many threads can run at once for this process: the processors it may
// be scheduled on (its affinity mask), at most its CPU quota (a cgroup's
// cpu.max, or cpu.cfs_quota_us over cpu.cfs_period_us), at most the cap
// given. More threads than that only queue behind each other.
#pragma once
#include <cstdint>

int32_t thread_ceiling(int32_t cap);

// The threads a quota allows: quota over period rounded up, at least 1; 0
// when there is no quota (a negative quota, "max" or text that is not one).
// cpu.max holds "QUOTA PERIOD" or "max PERIOD".
int32_t quota_threads(int64_t quota, int64_t period);
int32_t quota_threads_of_cpu_max(const char* text);
