// The choice of a frame's thread count from measured frame times: it finds
// the fastest count, falls back to one thread when threads only cost, moves
// when the machine's load changes, and keeps to the frame's bound.
#include <gtest/gtest.h>

#include <sched.h>

#include <functional>
#include <vector>

#include "render/runnable_threads.h"
#include "render/thread_ceiling.h"
#include "render/thread_tuner.h"

namespace {

// Frames drawn one after the other, each taking cost(threads) nanoseconds;
// returns the count chosen for the last of them.
int32_t run_frames(ThreadTuner& tuner, int frames, const std::function<int64_t(int32_t)>& cost,
                   int32_t limit = ThreadTuner::max_threads) {
    int32_t threads = 1;
    for (int frame = 0; frame < frames; ++frame) {
        threads = tuner.next(limit);
        tuner.frame_done(threads, cost(threads));
    }
    return threads;
}

// The share of frames (in per cent) drawn at counts slower than best by
// more than a tenth, over frames.
int slow_share(ThreadTuner& tuner, int frames, const std::function<int64_t(int32_t)>& cost, int64_t best) {
    int slow = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const int32_t threads = tuner.next(ThreadTuner::max_threads);
        const int64_t time = cost(threads);
        if (time * 10 > best * 11) ++slow;
        tuner.frame_done(threads, time);
    }
    return 100 * slow / frames;
}

// A frame of work nanoseconds spread over the threads, each of which costs
// overhead nanoseconds to bring in.
std::function<int64_t(int32_t)> parallel(int64_t work, int64_t overhead) {
    return [=](int32_t threads) { return work / threads + overhead * (threads - 1); };
}

TEST(ThreadTuner, SettlesOnTheFastestCount) {
    struct Case {
        int32_t ceiling;
        int64_t work, overhead;
        int32_t best;  // work / t + overhead (t - 1) is least at t = sqrt(work / overhead)
    };
    for (const Case& c : {Case{15, 9000000, 40000, 15}, Case{15, 4000000, 40000, 10}, Case{15, 1000000, 40000, 5},
                          Case{8, 9000000, 10000, 8}, Case{64, 16000000, 10000, 40}}) {
        ThreadTuner tuner(c.ceiling);
        run_frames(tuner, 3000, parallel(c.work, c.overhead));
        const auto cost = parallel(c.work, c.overhead);
        // Within a few per cent of the best frame time, whichever count.
        EXPECT_LE(cost(tuner.best()) * 100, cost(c.best) * 104)
            << "ceiling " << c.ceiling << ", work " << c.work << ": kept " << tuner.best() << ", best " << c.best;
        // And frames at clearly slower counts are rare: the probes only.
        EXPECT_LE(slow_share(tuner, 600, cost, cost(c.best)), 30) << "ceiling " << c.ceiling;
    }
}

TEST(ThreadTuner, ClimbsPastACountThatOnlyBreaksEven) {
    // More than one thread pays a set-up shared by all of them (the bins),
    // so two threads are no faster than one, four and more much faster.
    ThreadTuner tuner(15);
    const auto cost = [](int32_t threads) -> int64_t {
        return threads == 1 ? 4000000 : 8000000 / threads + 20000 * (threads - 1);
    };
    run_frames(tuner, 2000, cost);
    EXPECT_GE(tuner.best(), 8);
    EXPECT_LE(slow_share(tuner, 600, cost, cost(tuner.best())), 30);
}

TEST(ThreadTuner, FramesThatThreadsOnlySlowStayOnOneThread) {
    // Every thread beyond the first adds to the frame (a tiny frame, or a
    // machine whose other cores are all taken).
    ThreadTuner tuner(15);
    const auto cost = [](int32_t threads) -> int64_t { return 300000 + 80000 * (threads - 1); };
    run_frames(tuner, 200, cost);
    EXPECT_EQ(tuner.best(), 1);
    EXPECT_LE(slow_share(tuner, 400, cost, cost(1)), 30);
}

TEST(ThreadTuner, FollowsALoadThatComesAndGoes) {
    ThreadTuner tuner(15);
    const auto idle = parallel(6000000, 20000);
    // Busy: the other cores are taken; beyond two threads each one waits
    // for a core.
    const auto busy = [](int32_t threads) -> int64_t { return threads <= 2 ? 6000000 / threads : 3000000 + 900000 * (threads - 2); };
    run_frames(tuner, 1000, idle);
    EXPECT_GE(tuner.best(), 10);
    run_frames(tuner, 3000, busy);
    EXPECT_EQ(tuner.best(), 2) << "under load";
    run_frames(tuner, 4000, idle);
    EXPECT_GE(tuner.best(), 10) << "after the load";
}

TEST(ThreadTuner, StaysNearTheFastestCountThroughBurstsOfOtherWork) {
    // The machine's other work now and then slows frames for a stretch of
    // them (as a neighbour's build does), the more the more threads they
    // use, since each waits for a core; between the stretches single frames
    // are held up. Over a few such runs the frames' time, counted without
    // the other work, stays within a tenth of the fastest count's on the
    // whole: the count comes back up after each stretch, and one slow
    // window does not take it down.
    const auto clean = parallel(8000000, 15000);
    double sum = 0;
    int counted = 0;
    for (uint32_t run = 1; run <= 5; ++run) {
        ThreadTuner tuner(15);
        uint32_t seed = run * 7919;
        const auto random = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        int32_t stretch_left = 0;
        for (int frame = 0; frame < 6000; ++frame) {
            if (stretch_left == 0 && random() % 100 == 0) stretch_left = 20 + static_cast<int32_t>(random() % 60);
            const int32_t threads = tuner.next(ThreadTuner::max_threads);
            int64_t time = clean(threads);
            if (stretch_left > 0) {
                --stretch_left;
                time += time * 2 * static_cast<int64_t>(random() % 100) * threads / (100 * 15);
            } else if (random() % 20 == 0) {
                time *= 3;
            }
            tuner.frame_done(threads, time);
            if (frame < 500) continue;
            sum += static_cast<double>(clean(threads));
            ++counted;
        }
    }
    EXPECT_LE(sum / counted, 1.10 * static_cast<double>(clean(15)));
}

TEST(ThreadTuner, ABoundThatFallsDuringATrialEndsIt) {
    // The fastest count is 12, so that trials at 15 come now and then; the
    // bound falls to 13 at one frame or another of a trial: no frame is
    // drawn above it after that.
    const auto cost = parallel(9000000, 60000);
    for (int32_t fall = 300; fall < 420; ++fall) {
        ThreadTuner tuner(15);
        run_frames(tuner, fall, cost);
        for (int32_t frame = 0; frame < 300; ++frame) {
            const int32_t threads = tuner.next(13);
            ASSERT_LE(threads, 13) << "bound fell at frame " << fall << ", frame " << frame << " after";
            tuner.frame_done(threads, cost(threads));
        }
    }
}

// The counts tried, frame by frame, while the machine has room for room
// threads.
std::vector<int32_t> counts_tried(ThreadTuner& tuner, int frames, int32_t room,
                                  const std::function<int64_t(int32_t)>& cost) {
    std::vector<int32_t> counts;
    for (int frame = 0; frame < frames; ++frame) {
        tuner.set_room(room);
        const int32_t threads = tuner.next(ThreadTuner::max_threads);
        counts.push_back(threads);
        tuner.frame_done(threads, cost(threads));
    }
    return counts;
}

TEST(ThreadTuner, TriesNoMoreThreadsThanTheMachineHasRoomFor) {
    // Frames that would gain from every thread, on a machine whose other
    // work leaves room for one, then three, then all fifteen.
    ThreadTuner tuner(15);
    const auto cost = parallel(9000000, 10000);
    for (int32_t threads : counts_tried(tuner, 500, 1, cost)) ASSERT_EQ(threads, 1) << "no trial on a full machine";
    for (int32_t threads : counts_tried(tuner, 500, 3, cost)) ASSERT_LE(threads, 3);
    EXPECT_EQ(tuner.best(), 3);
    counts_tried(tuner, 3000, 15, cost);
    EXPECT_GE(tuner.best(), 12) << "the room came back";
    // Room that shrinks below the kept count: the count goes down to it when
    // its frames show it is faster there.
    const auto crowded = [](int32_t threads) -> int64_t { return threads <= 4 ? 9000000 / threads : 4000000 * threads; };
    counts_tried(tuner, 2000, 4, crowded);
    EXPECT_EQ(tuner.best(), 4);
}

TEST(RunnableThreads, ReadsTheRunningCountOfLoadavg) {
    EXPECT_EQ(runnable_of_loadavg("0.52 0.58 0.59 3/467 12345\n"), 3);
    EXPECT_EQ(runnable_of_loadavg("12.00 9.10 8.00 17/812 99"), 17);
    EXPECT_EQ(runnable_of_loadavg("0.52 0.58 0.59"), -1);
    EXPECT_EQ(runnable_of_loadavg("0.52 0.58 0.59 x/467 1"), -1);
    EXPECT_EQ(runnable_of_loadavg("0.52 0.58 0.59 4 1"), -1);
    EXPECT_EQ(runnable_of_loadavg(""), -1);
    RunnableThreads machine;
    const int32_t now = machine.read();
    EXPECT_GE(now, 1) << "this thread runs";  // -1 without /proc
    EXPECT_GE(machine.read(), 1) << "read again from the start";
}

TEST(ThreadTuner, KeepsToTheBoundAndForgets) {
    ThreadTuner tuner(15);
    const auto cost = parallel(20000000, 1000);
    EXPECT_EQ(run_frames(tuner, 500, cost, 3), 3) << "never above the frame's bound";
    EXPECT_EQ(run_frames(tuner, 500, cost, 1), 1);
    run_frames(tuner, 1000, cost);
    EXPECT_EQ(tuner.best(), 15);
    tuner.forget();
    EXPECT_EQ(tuner.next(15), 1) << "a new kind of frame starts from one thread";
    // Times of a count other than the one asked for are not counted.
    tuner.frame_done(7, 1);
    EXPECT_EQ(tuner.next(15), 1);
}

TEST(ThreadCeiling, QuotasRoundUpAndNoQuotaIsNone) {
    EXPECT_EQ(quota_threads_of_cpu_max("max 100000\n"), 0);
    EXPECT_EQ(quota_threads_of_cpu_max("200000 100000\n"), 2);
    EXPECT_EQ(quota_threads_of_cpu_max("150000 100000"), 2);
    EXPECT_EQ(quota_threads_of_cpu_max("50000 100000"), 1);
    EXPECT_EQ(quota_threads_of_cpu_max(""), 0);
    EXPECT_EQ(quota_threads_of_cpu_max("100000"), 0);
    EXPECT_EQ(quota_threads(-1, 100000), 0);  // cpu.cfs_quota_us without a quota
    EXPECT_EQ(quota_threads(400000, 100000), 4);
    EXPECT_EQ(quota_threads(1, 0), 0);
    const int32_t ceiling = thread_ceiling(256);
    EXPECT_GE(ceiling, 1);
    EXPECT_LE(thread_ceiling(3), 3);
}

TEST(ThreadCeiling, FollowsTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "fewer than three processors to choose from";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), ++taken;
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const int32_t ceiling = thread_ceiling(256);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(ceiling, 2);
}

}  // namespace
