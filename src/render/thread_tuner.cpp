#include "render/thread_tuner.h"

namespace {

int32_t clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// Whether frames of time a at a threads beat those of time b at b threads.
// More threads must be faster by a margin, since frame times on a shared
// machine scatter: a tenth to leave one thread, a twentieth between counts
// above one (where the choice is among counts that all pay, and a few per
// cent each step add up). Fewer threads win a tie.
bool beats(int32_t a_threads, int64_t a, int32_t b_threads, int64_t b) {
    if (a_threads > b_threads) return b_threads == 1 ? a * 10 < b * 9 : a * 20 < b * 19;
    return a <= b;
}

}  // namespace

void ThreadTuner::reset(int32_t ceiling) {
    ceiling_ = clamp(ceiling, 1, max_threads);
    limit_ = room_ = ceiling_;
    forget();
}

void ThreadTuner::set_room(int32_t room) { room_ = clamp(room, 1, ceiling_); }

void ThreadTuner::forget() {
    for (int64_t& time : per_frame_) time = 0;
    current_ = best_ = 1;
    climbing_ = ceiling_ > 1;
    windows_ = frames_ = 0;
    probe_down_ = true;
    probe_wait_ = probe_every;
    time_ = 0;
    slowest_ = 0;
}

int32_t ThreadTuner::next(int32_t limit) {
    limit = clamp(limit, 1, ceiling_);
    if (limit != limit_) {
        limit_ = limit;
        if (current_ > limit_) {
            // A window cut short by the bound is not counted.
            current_ = best_ = clamp(best_, 1, limit_);
            frames_ = 0;
            time_ = 0;
            slowest_ = 0;
        }
    }
    return current_;
}

void ThreadTuner::frame_done(int32_t threads, int64_t nanoseconds) {
    if (threads != current_) return;  // from before a change of count
    ++frames_;
    time_ += nanoseconds < 0 ? 0 : nanoseconds;
    if (nanoseconds > slowest_) slowest_ = nanoseconds;
    // A window at a count on trial ends as soon as its frames have taken
    // half as long again as as many frames (a window's at least) at the kept
    // count: it has lost, and on a machine whose cores are all taken such
    // frames can be very slow.
    const int64_t kept = per_frame_[best_];
    const int64_t frames = frames_ > window_frames ? frames_ : window_frames;
    if (threads != best_ && kept > 0 && time_ * 2 > kept * frames * 3) {
        const int64_t per_frame = time_ / frames_;
        frames_ = 0;
        time_ = 0;
        slowest_ = 0;
        window_done(threads, per_frame);
        return;
    }
    if ((frames_ >= window_frames && time_ >= window_nanoseconds) || frames_ >= most_window_frames) {
        // The window's mean without its slowest frame: one frame held up by
        // the system does not decide.
        const int64_t per_frame = (time_ - slowest_) / (frames_ - 1);
        frames_ = 0;
        time_ = 0;
        slowest_ = 0;
        window_done(threads, per_frame);
    }
}

// The count with the shortest frames among those timed within the bound;
// the smaller count on a tie.
int32_t ThreadTuner::choose() const {
    int32_t chosen = 0;
    const int32_t most = limit_ < room_ ? limit_ : room_;
    for (int32_t count = 1; count <= most; ++count) {
        if (per_frame_[count] == 0) continue;
        if (chosen == 0 || beats(count, per_frame_[count], chosen, per_frame_[chosen])) chosen = count;
    }
    return chosen == 0 ? 1 : chosen;
}

void ThreadTuner::window_done(int32_t threads, int64_t per_frame) {
    // The kept count's time is the mean of its windows, the latest weighing
    // half, so that one window held up by the system does not decide alone;
    // any other count's is its latest window (what it measured before may
    // be long out of date).
    if (per_frame < 1) per_frame = 1;
    int64_t& time = per_frame_[threads];
    time = time == 0 || threads != best_ ? per_frame : (time + per_frame) / 2;
    if (climbing_) {
        // Double while doubling may pay; the climb ends at the first count
        // that is clearly slower than the best so far, or at the bound. A
        // count that merely fails to gain does not end it: the bands' shared
        // set-up (the triangle bins) makes two threads barely faster than
        // one where four or eight are much faster.
        const int32_t before = best_;
        if (threads == 1 || beats(threads, per_frame_[threads], before, per_frame_[before])) best_ = threads;
        const bool still_close = per_frame_[threads] * 4 <= per_frame_[best_] * 5;
        const int32_t most = limit_ < room_ ? limit_ : room_;
        if ((best_ == threads || still_close) && threads < most) {
            current_ = clamp(threads * 2, 1, most);
            return;
        }
        climbing_ = false;
        windows_ = 0;
        current_ = best_;
        return;
    }
    const bool probing = threads != best_;
    if (probing) {
        // The probe replaces the kept count only when clearly faster.
        // A probe that wins is followed by one further the same way; one
        // that loses by one the other way, later.
        if (beats(threads, per_frame_[threads], best_, per_frame_[best_])) {
            best_ = threads;
            probe_wait_ = probe_every;
        } else {
            probe_down_ = !probe_down_;
            if (probe_wait_ < most_probe_every) probe_wait_ *= 2;
        }
    } else {
        // The kept count got slower: another timed count may now be better.
        const int32_t chosen = choose();
        if (beats(chosen, per_frame_[chosen], best_, per_frame_[best_])) best_ = chosen;
    }
    current_ = best_;
    if (probing || ++windows_ < probe_wait_) return;
    windows_ = 0;
    // A neighbour a quarter of the count away (rounded up, so that a step
    // up can gain more than the margin asks).
    const int32_t step = (best_ + 3) / 4;
    const bool down = probe_down_;
    const int32_t most = limit_ < room_ ? limit_ : room_;
    int32_t probe = down ? best_ - step : best_ + step;
    if (probe < 1 || probe > most) probe = down ? best_ + step : best_ - step;
    // The machine has less room than the kept count: try what it has.
    if (best_ > most) probe = most;
    if (probe >= 1 && probe <= most) current_ = probe;
}
