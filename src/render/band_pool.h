// The frame cut into bands that are drawn at the same time, and the threads
// that draw them.
//
// Every band of a job sees the whole of the frame's input and writes only its
// own part of the output (its rows of the frame, its range of vertices), so a
// frame drawn in any number of bands is bit for bit the frame drawn in one.
// The pool is made once, before the first frame; running a job allocates
// nothing.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "render/row_band.h"

// The most threads a frame is drawn with.
constexpr int32_t max_band_threads = 256;
// One thread per processor core the system reports (1 when it does not say),
// at most max_band_threads.
int32_t all_cores();

// One piece of a frame's work, run once for every band.
class BandJob {
public:
    virtual void run(int32_t band, int32_t count) = 0;

protected:
    ~BandJob() = default;
};

class BandPool {
public:
    // Asked during a long frame whether the user wants to quit; true ends the
    // frame being drawn. Called on the thread that runs the jobs.
    using Poll = bool (*)(void* context);

    // One thread: the calling thread draws every band.
    BandPool() = default;
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // Bands drawn by that many threads: the calling thread and threads - 1
    // workers (1: no worker at all). Returns the number of threads, fewer
    // when the system lets fewer be made. Only before the first job.
    int32_t start(int32_t threads);
    int32_t thread_count() const { return static_cast<int32_t>(workers_.size()) + 1; }

    // Between frames only.
    void set_poll(Poll poll, void* context) {
        poll_ = poll;
        poll_context_ = context;
    }

    // Lowers the stop flag: called before each frame.
    void begin_frame() { stop_.store(false, std::memory_order_relaxed); }
    // job.run(b, bands) for every band b of bands (1 .. 65535), each band
    // taken by the next thread free; returns when all are done. While the
    // bands are drawn the poll is asked every poll_interval.
    void run(BandJob& job, int32_t bands);
    // True once the frame is to be abandoned.
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    // The renderer's check point between pieces of work (triangles), on the
    // thread of any band; work says roughly how much was done since the last
    // one (rows of a triangle). On the thread that runs the job it asks the
    // poll when poll_interval has passed. True once the frame is to be
    // abandoned.
    bool stopping(int32_t work) {
        if (stop_.load(std::memory_order_relaxed)) return true;
        if (polling_thread_ != this) return false;
        budget_ -= work;
        return budget_ <= 0 && poll_when_due();
    }

    static constexpr std::chrono::milliseconds poll_interval{20};

private:
    using Clock = std::chrono::steady_clock;

    void work();
    void publish(uint32_t generation);
    void take_bands(uint32_t generation);
    void wait_for_bands();
    bool poll_when_due();
    void poll_now();

    Poll poll_ = nullptr;
    void* poll_context_ = nullptr;
    std::atomic<bool> stop_{false};

    // The pool whose job the current thread runs and polls for, if any.
    static thread_local BandPool* polling_thread_;
    // The check points read the clock after this much work.
    static constexpr int32_t work_per_clock = 8192;
    int32_t budget_ = 0;
    Clock::time_point next_poll_{};

    // How long a thread that has nothing to do keeps looking for more before
    // it sleeps: long enough to span the gap between two jobs of a frame and
    // between frames drawn one after the other.
    static constexpr std::chrono::microseconds spin_time{200};

    std::vector<std::thread> workers_;
    // The job being run: its bands are taken one at a time through ticket_,
    // which holds the job's generation (bits 32 .. 63), its band count (16 ..
    // 31) and the next band to be taken (0 .. 15), all changed at once, so a
    // thread that comes late for a finished job takes nothing.
    static constexpr int32_t max_bands = 0xFFFF;
    BandJob* job_ = nullptr;
    int32_t bands_ = 0;
    uint32_t jobs_run_ = 0;
    std::atomic<uint64_t> ticket_{0};
    std::atomic<uint32_t> generation_{0};  // the latest job's; idle workers look for a new one
    std::atomic<int32_t> bands_done_{0};
    std::atomic<bool> quit_{false};
    // Workers that found no new job for spin_time sleep until one comes.
    std::mutex sleep_mutex_;
    std::condition_variable wake_;
    std::atomic<int32_t> sleepers_{0};
    // The caller's sleep while the workers finish a long job.
    std::mutex done_mutex_;
    std::condition_variable done_;
};
