// The frame cut into bands that are drawn at the same time, and the threads
// that draw them.
//
// Every band of a job sees the whole of the frame's input and writes only its
// own part of the output (its rows of the frame, its range of vertices), so a
// frame drawn in any number of bands is bit for bit the frame drawn in one.
// The pool is made once, before the first frame; running a job allocates
// nothing.
//
// A job is one or more stages run in order, and a stage's bands begin once
// every band of the stage before is done. Each thread of a job (the calling
// thread is thread 0) has its own bands in every stage, b = t, t + T,
// t + 2T, ... for thread t of T, the same ones frame after frame, so that
// what a band writes (its rows, its vertices, its part of the list) is in
// that thread's cache when it writes it again, instead of in another core's.
// A thread that has drawn its own bands takes those another thread has not
// begun yet, from the end of that thread's share, so a thread the system
// holds up holds back little. A thread that finds a later stage's band
// waits only for bands other threads have already taken, never for one
// nobody has started. The workers are woken once per job, each waking the
// next two, so the calling thread starts on its bands at once.
//
// How many threads a job uses is forced (start) or chosen from the measured
// times of the jobs before it (start_measured, see ThreadTuner): more threads
// than pay are then not used, on an idle machine as on a busy one.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "render/row_band.h"
#include "render/runnable_threads.h"
#include "render/thread_ceiling.h"
#include "render/thread_tuner.h"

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

// A stage of a job: job.run(b, bands) for every band b. An early stage's
// bands begin as soon as every band of the stage before has been taken,
// without waiting for them to be done: the job itself waits for the parts of
// the stage before that it reads (see TriangleList::wait_listed), and does
// what needs none of them first. The pool counts the bands done of all
// stages together, so no band of an early stage may end before the stages
// before the one before it are done.
struct BandStage {
    BandJob* job;
    int32_t bands;
    bool early = false;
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

    // Every job drawn by exactly that many threads: the calling thread and
    // threads - 1 workers (1: no worker at all). Returns the number of
    // threads, fewer when the system lets fewer be made. Only before the
    // first job.
    int32_t start(int32_t threads);
    // Up to ceiling threads, each job using as many as the times of the jobs
    // before it show to be fastest (ThreadTuner). Returns the ceiling made.
    int32_t start_measured(int32_t ceiling);
    int32_t thread_count() const { return static_cast<int32_t>(workers_.size()) + 1; }
    bool measured() const { return measured_; }

    // The threads the next job is to use, for a job of roughly work units
    // (work_per_thread of them keep a thread busy long enough to pay for
    // it) of the given kind: a new kind (another style, size or object)
    // starts the measuring afresh. Forced pools give their count.
    int32_t threads_for(uint64_t kind, int64_t work);
    static constexpr int64_t work_per_thread = 32768;

    // Between frames only.
    void set_poll(Poll poll, void* context) {
        poll_ = poll;
        poll_context_ = context;
    }

    // Lowers the stop flag: called before each frame.
    void begin_frame() { stop_.store(false, std::memory_order_relaxed); }
    // The stages in order, with the thread count threads_for last gave (all
    // threads when it was not asked); returns when all are done. Each stage
    // has 1 .. 65535 bands, at most max_stages stages. While the bands are
    // drawn the poll is asked every poll_interval. Once the frame is to be
    // abandoned the bands of later stages are not run.
    void run(const BandStage* stages, int32_t count);
    void run(BandJob& job, int32_t bands) {
        const BandStage stage{&job, bands};
        run(&stage, 1);
    }
    static constexpr int32_t max_stages = 4;
    // The threads the latest job was run with.
    int32_t last_frame_threads() const { return last_threads_; }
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

    // What a worker waits on: the generation of the latest job it is to
    // help with, and whether it sleeps (and must be woken).
    struct alignas(64) Slot {
        std::atomic<uint32_t> generation{0};
        std::atomic<uint32_t> sleeping{0};
    };

    // Runs the stages with threads threads; the job's time, or -1 when
    // there was nothing to run. It measures the gap between jobs
    // (the frames).
    int64_t run_with(const BandStage* stages, int32_t count, int32_t threads);
    // Now and then, before a frame: how many threads the machine's other
    // work leaves room for, for the tuner.
    void look_at_machine(Clock::time_point now);
    void work(int32_t index);
    void publish(uint32_t generation, int32_t helpers);
    void wake_helpers_of(int32_t node);
    // Thread index of the job (0: the calling thread) takes bands until
    // there are none left that it may take.
    void take_bands(uint32_t generation, int32_t index);
    // A band of stage stage from thread owner's share, its first one left
    // (own) or its last (taken from another); -1 when none is left.
    int32_t claim(int32_t owner, int32_t stage, uint32_t generation, bool own);
    void wait_for_stage(int32_t first_band);
    // How long a thread inside a job spins for others' bands before it sleeps.
    int64_t wait_spin_nanoseconds() const;
    static int64_t gap_sample(int64_t nanoseconds);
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

    std::vector<std::thread> workers_;
    std::unique_ptr<Slot[]> slots_;
    bool measured_ = false;
    ThreadTuner tuner_;
    RunnableThreads runnable_;
    Clock::time_point next_look_{};
    int32_t processors_ = 1;      // the machine's
    int32_t others_eighths_ = 0;  // the machine's other runnable threads, a mean, in eighths
    bool looked_ = false;         // others_eighths_ has a first look
    static constexpr std::chrono::milliseconds look_interval{2};
    uint64_t kind_ = 0;
    int32_t job_threads_ = 0;  // for the next job; 0: every thread
    int32_t last_threads_ = 1;  // the latest job's

    // The job being run: its stages, and for every thread of it and every
    // stage the bands of its share not yet taken. A share's word holds the
    // job's generation (bits 32 .. 63) and the share's bands left, from the
    // lo-th to the hi-th (bits 16 .. 31 and 0 .. 15, counted within the
    // share), all changed at once: a thread late for a finished job finds
    // the generation of another, or nothing left, and takes nothing, and a
    // thread that has taken a band knows that the job lasts until that band
    // is done, so it may then read the job's stages.
    static constexpr int32_t max_total = 0xFFFFF;
    BandStage stages_[max_stages] = {};
    int32_t stage_first_[max_stages + 1] = {};  // the first band of each stage; the total at the end
    std::atomic<int32_t> stage_count_{0};
    std::atomic<int32_t> helpers_{0};  // workers taking part in the job
    uint32_t jobs_run_ = 0;
    struct alignas(64) Share {
        std::atomic<uint64_t> left[max_stages];
    };
    std::unique_ptr<Share[]> shares_;  // one for each thread, the calling thread's first
    // The latest job's generation (bits 32 .. 63) and band total, for the
    // workers that wait for its end.
    std::atomic<uint64_t> job_{0};
    // Bands done; the calling thread sleeps on it at the end of a long job,
    // a thread at a stage's start while the one before ends.
    std::atomic<uint32_t> bands_done_{0};
    std::atomic<uint32_t> done_sleepers_{0};
    std::atomic<bool> quit_{false};

    // How long a worker that has run out of bands keeps looking for the next
    // job before it sleeps: the gap between jobs as last measured, bounded.
    std::atomic<int64_t> gap_nanoseconds_{0};
    // How long the jobs drawn by more than one thread last, a mean: how long
    // a thread inside one spins for the others' bands before it sleeps.
    std::atomic<int64_t> job_nanoseconds_{0};
    Clock::time_point last_end_{};
    static constexpr int64_t most_spin_nanoseconds = 500000;
};
