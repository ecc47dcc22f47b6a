// The band pool: every band of every job is run exactly once, whatever the
// thread count and the band count; a long job asks the poll on the calling
// thread, and a yes stops the frame at the next check point.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "render/band_copy.h"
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
        // Long enough that a band the stop does not reach outlasts the bound
        // below by far, on however busy a machine.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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
        // Three polls a poll interval apart, then the stop: well under a
        // second, with room for a machine whose other work holds the
        // threads up.
        EXPECT_LT(seconds, 2.0) << threads << " threads";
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

// A job of stages: no band of a stage starts before every band of the
// stage before is done, and every band runs once.
TEST(BandPool, StagesRunInOrder) {
    struct StageJob final : BandJob {
        std::atomic<int>* done_before = nullptr;  // the stage before's count of bands done
        int before_bands = 0;
        std::atomic<int> done{0};
        std::atomic<int> early{0};
        std::atomic<int> runs[64] = {};
        void run(int32_t band, int32_t) override {
            if (done_before && done_before->load() != before_bands) ++early;
            ++runs[band];
            ++done;
        }
    };
    for (int32_t threads : {1, 3, 8}) {
        BandPool pool;
        pool.start(threads);
        for (int job = 0; job < 3000; ++job) {
            StageJob a, b, c;
            const int32_t bands[3] = {1 + job % 5, 1 + (job * 7) % 13, 1 + (job * 3) % 40};
            b.done_before = &a.done;
            b.before_bands = bands[0];
            c.done_before = &b.done;
            c.before_bands = bands[1];
            const BandStage stages[3] = {{&a, bands[0]}, {&b, bands[1]}, {&c, bands[2]}};
            pool.run(stages, 3);
            ASSERT_EQ(b.early.load() + c.early.load(), 0) << threads << " threads, job " << job;
            StageJob* const jobs[3] = {&a, &b, &c};
            for (int s = 0; s < 3; ++s)
                for (int32_t band = 0; band < 64; ++band)
                    ASSERT_EQ(jobs[s]->runs[band].load(), band < bands[s] ? 1 : 0) << "stage " << s;
        }
    }
}

// An early stage's bands may begin before the stage before is done (once
// its every band is taken); every band still runs once, and a stage after
// the early one waits for all of it and of the stage before.
TEST(BandPool, AnEarlyStageNeedNotWaitButTheNextStageDoes) {
    struct StageJob final : BandJob {
        // Bands done of each stage before, and how many each has.
        std::vector<std::pair<const std::atomic<int>*, int>> before;
        std::atomic<int> done{0}, began_early{0};
        std::atomic<int> runs[64] = {};
        void run(int32_t band, int32_t) override {
            for (const auto& [stage_done, bands] : before)
                if (stage_done->load() != bands) ++began_early;
            // Long enough for a thread of the stage before to be still at it.
            std::atomic<int> spin{0};
            while (spin.fetch_add(1, std::memory_order_relaxed) < 2000) {
            }
            ++runs[band];
            ++done;
        }
    };
    for (int32_t threads : {1, 3, 8}) {
        BandPool pool;
        pool.start(threads);
        int early = 0;
        for (int job = 0; job < 2000; ++job) {
            StageJob a, b, c;
            const int32_t bands[3] = {1 + job % 5, 1 + (job * 7) % 13, 1 + (job * 3) % 40};
            b.before = {{&a.done, bands[0]}};
            c.before = {{&a.done, bands[0]}, {&b.done, bands[1]}};
            const BandStage stages[3] = {{&a, bands[0]}, {&b, bands[1], true}, {&c, bands[2]}};
            pool.run(stages, 3);
            ASSERT_EQ(c.began_early.load(), 0) << threads << " threads, job " << job << ": the stage after began early";
            early += b.began_early.load();
            StageJob* const jobs[3] = {&a, &b, &c};
            for (int s = 0; s < 3; ++s)
                for (int32_t band = 0; band < 64; ++band)
                    ASSERT_EQ(jobs[s]->runs[band].load(), band < bands[s] ? 1 : 0) << "stage " << s;
        }
        if (threads == 1) {
            EXPECT_EQ(early, 0) << "one thread runs the stages in order";
        }
    }
}

// A pool that measures gives a job of little work one thread, and never
// more than it has.
TEST(BandPool, AMeasuredPoolGivesSmallJobsOneThread) {
    BandPool pool;
    const int32_t made = pool.start_measured(6);
    ASSERT_EQ(made, 6);
    EXPECT_TRUE(pool.measured());
    EXPECT_EQ(pool.threads_for(1, 16 * 16), 1);
    CountingJob counting;
    counting.expected_count = 4;
    for (int job = 0; job < 200; ++job) {
        const int32_t threads = pool.threads_for(2, 100 * BandPool::work_per_thread);
        ASSERT_GE(threads, 1);
        ASSERT_LE(threads, 6);
        pool.run(counting, 4);
    }
    for (int32_t band = 0; band < 4; ++band) EXPECT_EQ(counting.runs[band].load(), 200);
    BandPool forced;
    forced.start(3);
    EXPECT_FALSE(forced.measured());
    EXPECT_EQ(forced.threads_for(1, 1), 3) << "a forced count holds for any frame";
}

// The copy of the frame before, in parts, as the last stage of a frame's
// job: every byte copied, nothing beyond it touched, whether the threads
// copied it or the frame was abandoned before the copy's stage and finish()
// made it on the calling thread.
TEST(BandPool, TheFrameCopyCopiesEveryByte) {
    for (int32_t threads : {1, 3, 15}) {
        BandPool pool;
        pool.start(threads);
        for (std::size_t bytes : {std::size_t{0}, std::size_t{100}, std::size_t{320 * 256},
                                  std::size_t{1920 * 1080}, std::size_t{4096 * 4096 - 13}}) {
            for (const bool abandoned : {false, true}) {
                std::vector<uint8_t> source(bytes), target(bytes + 64, 0xA5);
                for (std::size_t k = 0; k < bytes; ++k) source[k] = static_cast<uint8_t>(k * 7 + k / 251);
                FrameCopy copy(target.data(), source.data(), bytes);
                const int32_t parts = std::min(threads, copy.most_parts());
                // The poll stops the frame at its first question, which only
                // the abandoned frame's long first stage is to hear.
                PollLog log;
                if (abandoned) pool.set_poll(PollLog::poll, &log);
                else pool.set_poll(nullptr, nullptr);
                pool.begin_frame();
                CountingJob drawing;
                drawing.expected_count = 2 * threads;
                LongJob stopped(pool);
                const BandStage stages[2] = {
                    abandoned ? BandStage{&stopped, threads} : BandStage{&drawing, 2 * threads},
                    BandStage{&copy, parts}};
                pool.run(stages, 2);
                ASSERT_EQ(pool.stopped(), abandoned);
                copy.finish();
                const std::string what = std::to_string(threads) + " threads, " + std::to_string(bytes) +
                                         " bytes" + (abandoned ? ", abandoned" : "");
                ASSERT_TRUE(std::equal(source.begin(), source.end(), target.begin())) << what;
                for (std::size_t k = bytes; k < target.size(); ++k)
                    ASSERT_EQ(target[k], 0xA5) << what << ": byte " << k << " written";
            }
        }
    }
}

// The drawing bands: every row in exactly one band, the drawn rows shared
// evenly, and band_of naming the band that holds a row.
TEST(BandPool, DrawBandsHoldEveryRowOnceAndNameTheirRows) {
    for (int32_t height : {12, 13, 40, 256, 1080}) {
        for (int32_t count : {1, 2, 7, 29, 256}) {
            const DrawBands bands{height, count};
            if (count > bands.drawn()) continue;
            EXPECT_EQ(bands.rows(0).begin, 0);
            EXPECT_EQ(bands.rows(count - 1).end, height);
            for (int32_t b = 0; b + 1 < count; ++b) EXPECT_EQ(bands.rows(b).end, bands.rows(b + 1).begin);
            for (int32_t row = 6; row <= height - 6; ++row) {
                const int32_t b = bands.band_of(row);
                ASSERT_TRUE(bands.rows(b).begin <= row && row < bands.rows(b).end)
                    << height << " rows, " << count << " bands, row " << row << " in band " << b;
            }
        }
    }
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
