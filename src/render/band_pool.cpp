#include "render/band_pool.h"

#include <system_error>

namespace {

// A hint to the processor inside a waiting loop.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() or spin_time has passed; true when done.
template <class Done>
bool spin_until(Done done, std::chrono::microseconds spin_time) {
    const auto until = std::chrono::steady_clock::now() + spin_time;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            spin_pause();
        }
        if (std::chrono::steady_clock::now() >= until) return done();
    }
}

}  // namespace

int32_t all_cores() {
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) return 1;
    return cores > static_cast<unsigned>(max_band_threads) ? max_band_threads : static_cast<int32_t>(cores);
}

thread_local BandPool* BandPool::polling_thread_ = nullptr;

BandPool::~BandPool() {
    quit_.store(true);
    publish(jobs_run_ + 1);
    for (std::thread& worker : workers_) worker.join();
}

// A new job for the workers: those spinning see it at once, those asleep
// are woken. (Sequentially consistent: either a worker about to sleep sees
// the new generation, or this sees it counted among the sleepers.)
void BandPool::publish(uint32_t generation) {
    generation_.store(generation);
    if (sleepers_.load() > 0) {
        { std::lock_guard<std::mutex> lock(sleep_mutex_); }
        wake_.notify_all();
    }
}

int32_t BandPool::start(int32_t threads) {
    if (!workers_.empty()) return thread_count();
    if (threads > max_band_threads) threads = max_band_threads;
    workers_.reserve(threads > 1 ? static_cast<std::size_t>(threads - 1) : 0);
    for (int32_t worker = 1; worker < threads; ++worker) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: draw with those made
        }
    }
    return thread_count();
}

void BandPool::run(BandJob& job, int32_t bands) {
    budget_ = work_per_clock;
    next_poll_ = Clock::now() + poll_interval;
    const int32_t count = bands < 1 ? 1 : bands > max_bands ? max_bands : bands;
    const uint32_t generation = ++jobs_run_;
    job_ = &job;
    bands_ = count;
    bands_done_.store(0, std::memory_order_relaxed);
    ticket_.store(static_cast<uint64_t>(generation) << 32 | static_cast<uint64_t>(count) << 16,
                  std::memory_order_release);
    if (!workers_.empty() && count > 1) publish(generation);
    polling_thread_ = poll_ ? this : nullptr;
    take_bands(generation);
    polling_thread_ = nullptr;
    wait_for_bands();
    job_ = nullptr;
}

void BandPool::take_bands(uint32_t generation) {
    uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<uint32_t>(ticket >> 32) != generation) return;
        const int32_t count = static_cast<int32_t>((ticket >> 16) & 0xFFFFu);
        const int32_t band = static_cast<int32_t>(ticket & 0xFFFFu);
        if (band >= count) return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel,
                                           std::memory_order_acquire))
            continue;
        // The job stays until its last band is done, and this one is not.
        job_->run(band, count);
        if (bands_done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            // The last band done wakes the caller, should it sleep.
            std::lock_guard<std::mutex> lock(done_mutex_);
            done_.notify_one();
        }
        ticket = ticket_.load(std::memory_order_acquire);
    }
}

void BandPool::wait_for_bands() {
    const auto finished = [this] { return bands_done_.load(std::memory_order_acquire) == bands_; };
    if (finished() || spin_until(finished, spin_time)) return;
    // A long job: sleep, asking the poll every poll_interval meanwhile.
    std::unique_lock<std::mutex> lock(done_mutex_);
    while (!done_.wait_for(lock, poll_interval, finished)) {
        lock.unlock();
        poll_now();
        lock.lock();
    }
}

void BandPool::work() {
    uint32_t seen = 0;
    for (;;) {
        const auto changed = [&] { return generation_.load() != seen; };
        if (!spin_until(changed, spin_time)) {
            std::unique_lock<std::mutex> lock(sleep_mutex_);
            sleepers_.fetch_add(1);
            wake_.wait(lock, changed);
            sleepers_.fetch_sub(1);
        }
        // The generation first, then the quit flag: the pool's end stores the
        // flag before its own generation, so a worker that takes that
        // generation also sees the flag (taken the other way round, it could
        // take the end's generation for a job and sleep on it for ever).
        seen = generation_.load();
        if (quit_.load()) return;
        take_bands(seen);
    }
}

bool BandPool::poll_when_due() {
    budget_ = work_per_clock;
    const Clock::time_point now = Clock::now();
    if (now < next_poll_) return false;
    next_poll_ = now + poll_interval;
    poll_now();
    return stopped();
}

void BandPool::poll_now() {
    if (poll_ && poll_(poll_context_)) stop_.store(true, std::memory_order_relaxed);
}
