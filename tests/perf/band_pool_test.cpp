// The band pool: every band of every job is run exactly once, whatever the
// thread count and the band count; a long job asks the poll on the calling
// thread, and a yes stops the frame at the next check point.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "render/band_pool.h"

namespace {

struct CountingJob final : BandJob {
    std::atomic<int> runs[300] = {};
    std::atomic<int> wrong_count{0};
    int32_t expected_count = 0;
    void run(int32_t band, int32_t count) override {
        if (count != expected_count) ++wrong_count;
        ++runs[band];
    }
};

TEST(BandPool, RunsEveryBandOnceForAnyThreadAndBandCount) {
    for (int32_t threads : {1, 2, 7, 16}) {
        BandPool pool;
        ASSERT_EQ(pool.start(threads), threads);
        // Jobs one after the other, with band counts above, below and equal
        // to the thread count: the ones that come fast test the hand-over
        // between jobs, where a thread late for one job must take nothing.
        for (int job = 0; job < 20000; ++job) {
            CountingJob counting;
            counting.expected_count = 1 + (job * 7) % 64;
            pool.run(counting, counting.expected_count);
            for (int32_t band = 0; band < 300; ++band) {
                const int expected = band < counting.expected_count ? 1 : 0;
                ASSERT_EQ(counting.runs[band].load(), expected)
                    << threads << " threads, job " << job << ", band " << band;
            }
            ASSERT_EQ(counting.wrong_count.load(), 0);
        }
    }
}

TEST(BandPool, EndsRightAfterAJobWhateverTheWorkersAreDoing) {
    // A pool that goes right after its last job, many times over: a worker
    // still waking for that job when the pool ends must see the end, not take
    // it for another job and sleep on it (the destructor would wait for ever;
    // the test's time limit catches that).
    for (int round = 0; round < 10000; ++round) {
        BandPool pool;
        pool.start(2 + round % 7);
        CountingJob counting;
        counting.expected_count = 1 + round % 5;
        pool.run(counting, counting.expected_count);
        ASSERT_EQ(counting.wrong_count.load(), 0);
    }
}

TEST(BandPool, OneThreadStartsNoWorkerAndRunsTheBandsHere) {
    BandPool pool;
    EXPECT_EQ(pool.start(1), 1);
    struct Here final : BandJob {
        std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
        void run(int32_t, int32_t) override { elsewhere |= std::this_thread::get_id() != caller; }
    } here;
    pool.run(here, 5);
    EXPECT_FALSE(here.elsewhere);
}

// A job that keeps passing check points until the frame is to stop (or a
// second has passed).
struct LongJob final : BandJob {
    BandPool& pool;
    std::atomic<int> stopped_bands{0};
    explicit LongJob(BandPool& p) : pool(p) {}
    void run(int32_t, int32_t) override {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < until) {
            if (pool.stopping(1)) {
                ++stopped_bands;
                return;
            }
        }
    }
};

struct PollLog {
    std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> polls{0};
    std::atomic<bool> off_thread{false};
    int answer_yes_after = 0;
    static bool poll(void* context) {
        PollLog& log = *static_cast<PollLog*>(context);
        if (std::this_thread::get_id() != log.caller) log.off_thread = true;
        return ++log.polls > log.answer_yes_after;
    }
};

TEST(BandPool, ALongJobIsStoppedWhenThePollSaysSo) {
    for (int32_t threads : {1, 4}) {
        BandPool pool;
        pool.start(threads);
        PollLog log;
        log.answer_yes_after = 2;
        pool.set_poll(PollLog::poll, &log);
        pool.begin_frame();
        LongJob job(pool);
        const auto start = std::chrono::steady_clock::now();
        pool.run(job, threads);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(pool.stopped()) << threads << " threads";
        EXPECT_EQ(job.stopped_bands.load(), threads) << "every band sees the stop";
        EXPECT_EQ(log.polls.load(), 3) << "asked until the first yes";
        EXPECT_FALSE(log.off_thread.load()) << "the poll runs on the thread that runs the job";
        // Three polls a poll interval apart, then the stop.
        EXPECT_LT(seconds, 0.5) << threads << " threads";
        pool.begin_frame();
        EXPECT_FALSE(pool.stopped());
    }
}

TEST(BandPool, AShortJobDoesNotPoll) {
    BandPool pool;
    pool.start(3);
    PollLog log;
    pool.set_poll(PollLog::poll, &log);
    CountingJob quick;
    quick.expected_count = 12;
    for (int i = 0; i < 100; ++i) {
        pool.begin_frame();
        pool.run(quick, 12);
    }
    EXPECT_EQ(log.polls.load(), 0);
}

TEST(BandPool, BandStartsShareOutEveryItemInOrder) {
    for (int64_t total : {0, 1, 5, 250, 4096, 65536}) {
        for (int32_t count : {1, 2, 7, 60, 256}) {
            EXPECT_EQ(band_start(total, 0, count), 0);
            EXPECT_EQ(band_start(total, count, count), total);
            for (int32_t band = 0; band < count; ++band)
                EXPECT_LE(band_start(total, band, count), band_start(total, band + 1, count));
        }
    }
}

}  // namespace
