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

// The most threads a frame is drawn with.
constexpr int32_t max_band_threads = 256;
// One thread per processor core the system reports (1 when it does not say),
// at most max_band_threads.
int32_t all_cores();

// Rows begin .. end - 1 of the frame.
struct RowBand {
    int32_t begin;
    int32_t end;
};

// Part band of count of the items 0 .. total - 1, the parts as equal as whole
// items allow and in order: together they hold every item once.
inline int32_t band_start(int64_t total, int32_t band, int32_t count) {
    return static_cast<int32_t>(total * band / count);
}

// One piece of a frame's work, run once for every band.
class BandJob {
public:
    virtual void run(int32_t band, int32_t count) = 0;

protected:
    ~BandJob() = default;
};

class BandPool {
public:
    // Asked between frames whether the user wants to quit; true ends the
    // frame being drawn. Called on the thread that runs the jobs.
    using Poll = bool (*)(void* context);

    // One band, drawn on the calling thread; no threads.
    BandPool() = default;
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    // Bands drawn on that many worker threads (1: no thread, the calling
    // thread draws). Returns the number of bands: fewer when the system lets
    // fewer threads be made. Only before the first job.
    int32_t start(int32_t threads);
    int32_t band_count() const { return bands_; }

    void set_poll(Poll poll, void* context) {
        poll_ = poll;
        poll_context_ = context;
    }

    // Lowers the stop flag: called before each frame.
    void begin_frame() { stop_.store(false, std::memory_order_relaxed); }
    // job.run(b, band_count()) for every band; returns when all are done.
    // While the bands are drawn the poll is asked every poll_interval.
    void run(BandJob& job);
    // True once the frame is to be abandoned.
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    // The renderer's check point between pieces of work (triangles), on any
    // band's thread; work says roughly how much was done since the last one
    // (rows of a triangle). True once the frame is to be abandoned.
    bool stopping(int32_t work) {
        if (stop_.load(std::memory_order_relaxed)) return true;
        if (!polling_inline_) return false;
        inline_budget_ -= work;
        return inline_budget_ <= 0 && poll_inline();
    }

    static constexpr std::chrono::milliseconds poll_interval{20};

private:
    using Clock = std::chrono::steady_clock;

    void work(int32_t band);
    bool poll_inline();
    void poll_now();

    int32_t bands_ = 1;
    Poll poll_ = nullptr;
    void* poll_context_ = nullptr;
    std::atomic<bool> stop_{false};

    // The one-band case: the check points read the clock after this much
    // work, and ask the poll when poll_interval has passed.
    static constexpr int32_t inline_work_per_clock = 8192;
    bool polling_inline_ = false;
    int32_t inline_budget_ = 0;
    Clock::time_point next_poll_{};

    // The workers: each draws its own band of every job.
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    BandJob* job_ = nullptr;
    uint64_t generation_ = 0;
    int32_t running_ = 0;
    bool quit_ = false;
};
