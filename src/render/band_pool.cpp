#include "render/band_pool.h"

#include <system_error>

int32_t all_cores() {
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) return 1;
    return cores > static_cast<unsigned>(max_band_threads) ? max_band_threads : static_cast<int32_t>(cores);
}

BandPool::~BandPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    start_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

int32_t BandPool::start(int32_t threads) {
    if (threads <= 1 || !threads_.empty()) return bands_;
    threads_.reserve(static_cast<std::size_t>(threads));
    for (int32_t band = 0; band < threads; ++band) {
        try {
            threads_.emplace_back([this, band] { work(band); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: draw with those made
        }
    }
    // A single worker would only add a hand-over to the one band.
    if (threads_.size() == 1) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        start_.notify_all();
        threads_.front().join();
        threads_.clear();
        quit_ = false;
    }
    bands_ = threads_.empty() ? 1 : static_cast<int32_t>(threads_.size());
    return bands_;
}

void BandPool::run(BandJob& job) {
    if (threads_.empty()) {
        // One band on this thread: the check points poll.
        polling_inline_ = poll_ != nullptr;
        inline_budget_ = inline_work_per_clock;
        next_poll_ = Clock::now() + poll_interval;
        job.run(0, 1);
        polling_inline_ = false;
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &job;
    running_ = bands_;
    ++generation_;
    start_.notify_all();
    while (running_ > 0) {
        if (done_.wait_for(lock, poll_interval) == std::cv_status::timeout && running_ > 0 && poll_) {
            // A long frame: the workers go on while the poll looks.
            lock.unlock();
            poll_now();
            lock.lock();
        }
    }
    job_ = nullptr;
}

void BandPool::work(int32_t band) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        start_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
        BandJob* job = job_;
        const int32_t count = bands_;
        lock.unlock();
        job->run(band, count);
        lock.lock();
        if (--running_ == 0) done_.notify_one();
    }
}

bool BandPool::poll_inline() {
    inline_budget_ = inline_work_per_clock;
    const Clock::time_point now = Clock::now();
    if (now < next_poll_) return false;
    next_poll_ = now + poll_interval;
    poll_now();
    return stopped();
}

void BandPool::poll_now() {
    if (poll_ && poll_(poll_context_)) stop_.store(true, std::memory_order_relaxed);
}
