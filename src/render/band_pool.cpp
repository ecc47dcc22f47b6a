#include "render/band_pool.h"

#include <climits>
#include <system_error>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <signal.h>
#endif
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

int64_t nanoseconds_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// A hint to the processor inside a waiting loop.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A waiting thread spins this long before it lets others have its core
// between looks (a sched_yield each time round).
constexpr int64_t pure_spin_nanoseconds = 20000;
// Inside a job a thread waits for bands that others are drawing: it spins
// about as long as a job lasts before it sleeps, at least the first and at
// most the second of these. A thread asleep at a job's end is woken by the
// band that ends it, and in a virtual machine that wake-up can take longer
// than the job itself, while the workers, finding no new job soon enough,
// go to sleep too and start the next one late.
constexpr int64_t least_wait_spin_nanoseconds = 200000;
constexpr int64_t most_wait_spin_nanoseconds = 2000000;
// A thread asleep inside a job looks again after this long at the latest
// (the calling thread then also asks the poll when it is due).
constexpr int64_t sleep_bound_nanoseconds = 1000000;

// Spins until done() or budget has passed; true when done.
template <class Done>
bool spin_until(Done done, int64_t budget) {
    if (done()) return true;
    const Clock::time_point start = Clock::now();
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (done()) return true;
            spin_pause();
        }
        const int64_t spent = nanoseconds_since(start);
        if (spent >= budget) return done();
        if (spent >= pure_spin_nanoseconds) std::this_thread::yield();
    }
}

// Sleeps while word holds value, at most timeout (negative: no bound);
// returns at once when it holds another.
void sleep_while(std::atomic<uint32_t>& word, uint32_t value, int64_t timeout) {
#if defined(__linux__)
    timespec bound{static_cast<time_t>(timeout / 1000000000), static_cast<long>(timeout % 1000000000)};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, timeout < 0 ? nullptr : &bound,
            nullptr, 0);
#else
    // No futex: look again after a short sleep.
    const int64_t nap = timeout < 0 || timeout > 100000 ? 100000 : timeout;
    if (word.load() == value) std::this_thread::sleep_for(std::chrono::nanoseconds(nap));
#endif
}

void wake_sleepers(std::atomic<uint32_t>& word, int count) {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
#else
    (void)word;
    (void)count;
#endif
}

// The workers take no signal sent to the process (a stop signal, a window
// resize): those go to the program's own thread, where a handler's
// interruption ends a wait on a pipe or a device. Signals of the worker's own
// faults stay open, so that they are reported.
void keep_signals_off_this_thread() {
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
    sigset_t set;
    sigfillset(&set);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&set, fault);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
#endif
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
    const int32_t workers = static_cast<int32_t>(workers_.size());
    const uint32_t generation = ++jobs_run_;
    publish(generation, workers);
    for (int32_t worker = 0; worker < workers; ++worker)
        if (slots_[worker].sleeping.load()) wake_sleepers(slots_[worker].generation, 1);
    for (std::thread& worker : workers_) worker.join();
}

int32_t BandPool::start(int32_t threads) {
    if (!workers_.empty()) return thread_count();
    if (threads > max_band_threads) threads = max_band_threads;
    const std::size_t wanted = threads > 1 ? static_cast<std::size_t>(threads - 1) : 0;
    slots_.reset(wanted ? new Slot[wanted] : nullptr);
    shares_.reset(new Share[wanted + 1]);
    workers_.reserve(wanted);
    for (std::size_t worker = 0; worker < wanted; ++worker) {
        try {
            workers_.emplace_back([this, worker] { work(static_cast<int32_t>(worker)); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: draw with those made
        }
    }
    return thread_count();
}

int32_t BandPool::start_measured(int32_t ceiling) {
    const int32_t threads = start(ceiling);
    measured_ = threads > 1;
    tuner_.reset(threads);
    processors_ = all_cores();
    return threads;
}

int32_t BandPool::threads_for(uint64_t kind, int64_t work) {
    if (!measured_) return job_threads_ = thread_count();
    if (kind != kind_) {
        kind_ = kind;
        tuner_.forget();
    }
    const int64_t limit = 1 + (work > 0 ? work : 0) / work_per_thread;
    return job_threads_ = tuner_.next(limit > max_band_threads ? max_band_threads : static_cast<int32_t>(limit));
}

// The job's generation to every helper's slot, the last helper's first: a
// worker that spins starts at once, whatever the others do, and one that
// sees its own generation finds those of the helpers after it stored too
// (see wake_helpers_of).
void BandPool::publish(uint32_t generation, int32_t helpers) {
    for (int32_t worker = helpers - 1; worker >= 0; --worker) slots_[worker].generation.store(generation);
}

// The helpers asleep are woken as a tree: the calling thread (node -1) wakes
// workers 0 and 1, worker i wakes 2i + 2 and 2i + 3, so no thread makes more
// than two wake-up calls before it draws. Only the wake-up call goes down the
// tree, so a worker that wakes late holds back only those asleep below it.
// Each check of a helper's sleeping flag follows the store of its
// generation, and the helper sets the flag before it looks at the generation
// for the last time and sleeps: so either the helper sees the job or the
// check sees it asleep.
void BandPool::wake_helpers_of(int32_t node) {
    const int32_t helpers = helpers_.load(std::memory_order_relaxed);
    for (int32_t child = 2 * node + 2; child <= 2 * node + 3; ++child)
        if (child < helpers && slots_[child].sleeping.load()) wake_sleepers(slots_[child].generation, 1);
}

void BandPool::run(const BandStage* stages, int32_t count) {
    const int32_t threads = job_threads_ > 0 ? job_threads_ : thread_count();
    job_threads_ = 0;
    last_threads_ = threads;
    if (measured_) look_at_machine(Clock::now());
    const int64_t nanoseconds = run_with(stages, count, threads);
    if (measured_ && nanoseconds >= 0) tuner_.frame_done(threads, nanoseconds);
}

// The threads running or waiting machine-wide, less this one and the
// workers that are awake (spinning between jobs, whichever job they last
// helped with), are the
// machine's other work; the mean of the latest looks (each weighing a
// quarter, the first all) leaves room for the processors it does not take.
void BandPool::look_at_machine(Clock::time_point now) {
    if (now < next_look_) return;
    next_look_ = now + look_interval;
    const int32_t runnable = runnable_.read();
    if (runnable < 0) return;
    int32_t awake = 0;
    const int32_t workers = static_cast<int32_t>(workers_.size());
    for (int32_t worker = 0; worker < workers; ++worker)
        awake += slots_[worker].sleeping.load(std::memory_order_relaxed) == 0;
    int32_t others = runnable - 1 - awake;
    if (others < 0) others = 0;
    if (others > max_band_threads) others = max_band_threads;
    // The first look stands alone: the frames start with the most threads
    // the room allows, and a mean begun from an empty machine would allow
    // all of them on a full one.
    others_eighths_ = looked_ ? (3 * others_eighths_ + 8 * others) / 4 : 8 * others;
    looked_ = true;
    tuner_.set_room(processors_ - (others_eighths_ + 4) / 8);
}

int64_t BandPool::run_with(const BandStage* stages, int32_t count, int32_t threads) {
    const Clock::time_point start = Clock::now();
    // The gap is from one frame's end to the next one's start.
    if (last_end_ != Clock::time_point{}) {
        const int64_t gap = std::chrono::duration_cast<std::chrono::nanoseconds>(start - last_end_).count();
        gap_nanoseconds_.store((3 * gap_nanoseconds_.load(std::memory_order_relaxed) + gap_sample(gap)) / 4,
                               std::memory_order_relaxed);
    }
    budget_ = work_per_clock;
    next_poll_ = start + poll_interval;

    if (count > max_stages) count = max_stages;
    int32_t total = 0;
    int32_t stage_count = 0;
    for (int32_t s = 0; s < count; ++s) {
        int32_t bands = stages[s].bands < 1 ? 1 : stages[s].bands > 0xFFFF ? 0xFFFF : stages[s].bands;
        if (total + bands > max_total) bands = max_total - total;
        if (bands < 1) break;
        stages_[stage_count] = BandStage{stages[s].job, bands, stages[s].early && stage_count > 0};
        stage_first_[stage_count++] = total;
        total += bands;
    }
    stage_first_[stage_count] = total;
    if (total == 0) return -1;

    const uint32_t generation = ++jobs_run_;
    const int32_t workers = static_cast<int32_t>(workers_.size());
    // No more helpers than bands beyond the one this thread takes.
    int32_t helpers = threads - 1 < workers ? threads - 1 : workers;
    if (helpers > total - 1) helpers = total - 1;

    polling_thread_ = poll_ ? this : nullptr;
    if (helpers == 0) {
        // This thread alone: the bands in order, nothing to share out.
        for (int32_t s = 0; s < stage_count; ++s)
            for (int32_t band = 0; band < stages_[s].bands && (s == 0 || !stopped()); ++band)
                stages_[s].job->run(band, stages_[s].bands);
    } else {
        bands_done_.store(0, std::memory_order_relaxed);
        stage_count_.store(stage_count, std::memory_order_relaxed);
        helpers_.store(helpers, std::memory_order_relaxed);
        job_.store(static_cast<uint64_t>(generation) << 32 | static_cast<uint32_t>(total), std::memory_order_relaxed);
        // Every share of the job before any thread may look at one; the
        // stages and the team are read by those that acquire a share.
        const int32_t team = helpers + 1;
        for (int32_t t = 0; t < team; ++t) {
            for (int32_t s = 0; s < stage_count; ++s) {
                const int32_t bands = stages_[s].bands;
                const uint32_t own = t < bands ? static_cast<uint32_t>((bands - 1 - t) / team + 1) : 0;
                shares_[t].left[s].store(static_cast<uint64_t>(generation) << 32 | own, std::memory_order_release);
            }
        }
        publish(generation, helpers);
        wake_helpers_of(-1);
        take_bands(generation, 0);
        wait_for_bands();
    }
    polling_thread_ = nullptr;

    const Clock::time_point end = Clock::now();
    last_end_ = end;
    const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    if (helpers > 0)
        job_nanoseconds_.store((3 * job_nanoseconds_.load(std::memory_order_relaxed) + nanoseconds) / 4,
                               std::memory_order_relaxed);
    return nanoseconds;
}

int32_t BandPool::claim(int32_t owner, int32_t stage, uint32_t generation, bool own) {
    std::atomic<uint64_t>& word = shares_[owner].left[stage];
    uint64_t left = word.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<uint32_t>(left >> 32) != generation) return -1;
        const uint32_t lo = static_cast<uint32_t>(left >> 16) & 0xFFFF;
        const uint32_t hi = static_cast<uint32_t>(left) & 0xFFFF;
        if (lo >= hi) return -1;
        const uint64_t rest = own ? left + (uint64_t{1} << 16) : left - 1;
        if (word.compare_exchange_weak(left, rest, std::memory_order_acq_rel, std::memory_order_acquire)) {
            // The band is taken and not done, so the job is this one: its
            // team is the one the share was made for.
            const int32_t team = helpers_.load(std::memory_order_relaxed) + 1;
            return owner + static_cast<int32_t>(own ? lo : hi - 1) * team;
        }
    }
}

void BandPool::take_bands(uint32_t generation, int32_t index) {
    for (int32_t stage = 0; stage < stage_count_.load(std::memory_order_relaxed);) {
        // Its own bands first, then those of the threads after it, each
        // from the end of their share.
        const int32_t team = helpers_.load(std::memory_order_relaxed) + 1;
        int32_t band = index < team ? claim(index, stage, generation, true) : -1;
        for (int32_t step = 1; band < 0 && step < team; ++step)
            band = claim((index + step) % team, stage, generation, false);
        if (band < 0) {
            ++stage;
            continue;
        }
        // The job stays until this band is done.
        const int32_t first = stage_first_[stage];
        // Read before the band is counted: once the job's last band is done,
        // the calling thread may set up the next job.
        const uint32_t stage_end = static_cast<uint32_t>(stage_first_[stage + 1]);
        if (stage > 0 && !stages_[stage].early) wait_for_stage(first);
        if (stage == 0 || !stopped()) stages_[stage].job->run(band, stages_[stage].bands);
        // The band that ends its stage wakes those asleep waiting for it.
        if (bands_done_.fetch_add(1) + 1 == stage_end && done_sleepers_.load() > 0)
            wake_sleepers(bands_done_, INT_MAX);
    }
}

// Until every band before first_band is done. Those bands have all been
// taken already (bands are taken in order), so the wait is for work under
// way.
void BandPool::wait_for_stage(int32_t first_band) {
    const uint32_t target = static_cast<uint32_t>(first_band);
    const auto reached = [&] { return bands_done_.load(std::memory_order_acquire) >= target; };
    if (spin_until(reached, wait_spin_nanoseconds())) return;
    const bool polling = polling_thread_ == this;
    for (;;) {
        const uint32_t seen = bands_done_.load();
        if (seen >= target) return;
        done_sleepers_.fetch_add(1);
        if (bands_done_.load() == seen) sleep_while(bands_done_, seen, sleep_bound_nanoseconds);
        done_sleepers_.fetch_sub(1);
        if (polling && poll_ && Clock::now() >= next_poll_) {
            next_poll_ = Clock::now() + poll_interval;
            poll_now();
        }
    }
}

// A gap between jobs as the means of the gaps take it: any gap longer than a
// worker ever spins across counts as just long enough not to, so that after
// a pause (the viewer waiting for the user) a few short gaps bring the
// spinning back.
int64_t BandPool::gap_sample(int64_t nanoseconds) {
    constexpr int64_t long_gap = 2 * most_spin_nanoseconds;
    return nanoseconds < long_gap ? nanoseconds : long_gap;
}

int64_t BandPool::wait_spin_nanoseconds() const {
    const int64_t job = job_nanoseconds_.load(std::memory_order_relaxed);
    return job < least_wait_spin_nanoseconds  ? least_wait_spin_nanoseconds
           : job > most_wait_spin_nanoseconds ? most_wait_spin_nanoseconds
                                              : job;
}

void BandPool::wait_for_bands() { wait_for_stage(stage_first_[stage_count_.load(std::memory_order_relaxed)]); }

void BandPool::work(int32_t index) {
    keep_signals_off_this_thread();
    Slot& slot = slots_[index];
    uint32_t seen = 0;
    // The gap between jobs as this worker finds it, a mean: from the job's
    // end (or its own last band) to the next job's generation. It is the
    // calling thread's gap and, when the calling thread was asleep at the
    // job's end, its wake-up too.
    int64_t own_gap = 0;
    for (;;) {
        const auto changed = [&] { return slot.generation.load(std::memory_order_acquire) != seen; };
        // A worker out of bands while others still draw theirs waits for the
        // job's end first (the next job cannot come before it), about as
        // long as a job lasts, so that it is awake for the next job however
        // unevenly the bands of this one ended.
        const auto job_running = [&] {
            const uint64_t job = job_.load(std::memory_order_acquire);
            if (static_cast<uint32_t>(job >> 32) != seen) return false;
            return bands_done_.load(std::memory_order_acquire) < static_cast<uint32_t>(job);
        };
        if (seen != 0) spin_until([&] { return changed() || !job_running(); }, wait_spin_nanoseconds());
        // Spin across the gap between jobs when it is short; sleep otherwise.
        const Clock::time_point idle_since = Clock::now();
        const int64_t caller_gap = gap_nanoseconds_.load(std::memory_order_relaxed);
        const int64_t gap = own_gap > caller_gap ? own_gap : caller_gap;
        const int64_t spin = gap < most_spin_nanoseconds ? 2 * gap + pure_spin_nanoseconds : pure_spin_nanoseconds;
        if (!spin_until(changed, spin < most_spin_nanoseconds ? spin : most_spin_nanoseconds)) {
            while (!changed()) {
                slot.sleeping.store(1);
                if (slot.generation.load() == seen) sleep_while(slot.generation, seen, -1);
                slot.sleeping.store(0);
            }
        }
        // The generation first, then the quit flag: the pool's end stores the
        // flag before its own generation, so a worker that takes that
        // generation also sees the flag (taken the other way round, it could
        // take the end's generation for a job and sleep on it for ever).
        seen = slot.generation.load(std::memory_order_acquire);
        if (quit_.load()) return;
        wake_helpers_of(index);
        own_gap = (3 * own_gap + gap_sample(nanoseconds_since(idle_since))) / 4;
        take_bands(seen, index + 1);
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

// Once the frame is to be abandoned the poll has had its answer: the caller
// that waits for bands still under way does not ask it again.
void BandPool::poll_now() {
    if (stopped()) return;
    if (poll_ && poll_(poll_context_)) stop_.store(true, std::memory_order_relaxed);
}
