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
    trial_ = trial_done_ = 0;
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
            trial_ = 0;
            frames_ = 0;
            time_ = 0;
            slowest_ = 0;
        }
    }
    // A trial of a count the bound or the room no longer allows is given
    // up, whichever count's window is being timed.
    if (trial_ > room_bound()) {
        if (current_ == trial_) {
            frames_ = 0;
            time_ = 0;
            slowest_ = 0;
        }
        trial_ = 0;
        current_ = best_;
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
        window_done(threads, per_frame, true);
        return;
    }
    const int32_t least_frames = climbing_ ? climb_window_frames : window_frames;
    const int64_t least_time = climbing_ ? climb_window_nanoseconds : window_nanoseconds;
    if ((frames_ >= least_frames && time_ >= least_time) || frames_ >= most_window_frames) {
        // The window's mean without its slowest frame: one frame held up by
        // the system does not decide.
        const int64_t per_frame = (time_ - slowest_) / (frames_ - 1);
        frames_ = 0;
        time_ = 0;
        slowest_ = 0;
        window_done(threads, per_frame, false);
    }
}

namespace {

// The middle one of a trial's window times.
int64_t median(const int64_t* times, int32_t count) {
    int64_t sorted[ThreadTuner::trial_windows];
    for (int32_t i = 0; i < count; ++i) {
        int32_t place = i;
        for (; place > 0 && sorted[place - 1] > times[i]; --place) sorted[place] = sorted[place - 1];
        sorted[place] = times[i];
    }
    return sorted[count / 2];
}

}  // namespace

void ThreadTuner::window_done(int32_t threads, int64_t per_frame, bool cut_short) {
    if (per_frame < 1) per_frame = 1;
    if (trial_ != 0) return trial_window_done(threads, per_frame, cut_short);
    // The kept count's time is the mean of its windows, the latest weighing
    // half, so that one window held up by the system does not decide alone;
    // any other count's is its latest (what it measured before may be long
    // out of date).
    int64_t& time = per_frame_[threads];
    time = time == 0 || threads != best_ ? per_frame : (time + per_frame) / 2;
    const int32_t most = room_bound();
    if (climbing_) {
        // Double while doubling may pay; the climb ends at the first count
        // that is clearly slower than the best so far, or at the bound. A
        // count that merely fails to gain does not end it: the bands' shared
        // set-up (the triangle bins) makes two threads barely faster than
        // one where four or eight are much faster.
        const int32_t before = best_;
        if (threads == 1 || beats(threads, per_frame_[threads], before, per_frame_[before])) best_ = threads;
        const bool still_close = per_frame_[threads] * 4 <= per_frame_[best_] * 5;
        if ((best_ == threads || still_close) && threads < most) {
            current_ = clamp(threads * 2, 1, most);
            return;
        }
        // A climb ended by one slow window is looked at again first, with
        // trials, which one window does not decide.
        climbing_ = false;
        windows_ = 0;
        probe_down_ = best_ >= most;
        current_ = best_;
        return;
    }
    current_ = best_;
    if (++windows_ < probe_wait_) return;
    windows_ = 0;
    // A neighbour an eighth of the count away (rounded up, so that a step
    // up can gain more than the margin asks): a trial at a count well below
    // the best costs its frames, and on a machine with room the best is
    // usually the top count.
    const int32_t step = (best_ + 7) / 8;
    const bool down = probe_down_;
    int32_t trial = down ? best_ - step : best_ + step;
    if (trial < 1 || trial > most) trial = down ? best_ + step : best_ - step;
    // The machine has less room than the kept count: try what it has.
    if (best_ > most) trial = most;
    if (trial < 1 || trial > most || trial == best_) return;
    trial_ = current_ = trial;
    trial_done_ = 0;
    kept_times_[0] = per_frame;
}

// In a trial, windows at the neighbour and at the kept count take turns,
// beginning with the neighbour; the kept count's window before the trial is
// the first of its own.
void ThreadTuner::trial_window_done(int32_t threads, int64_t per_frame, bool cut_short) {
    if (threads == trial_) {
        if (cut_short) return end_trial(false, per_frame);
        trial_times_[trial_done_++] = per_frame;
        if (trial_done_ == trial_windows) {
            const int64_t trial_time = median(trial_times_, trial_windows);
            return end_trial(beats(trial_, trial_time, best_, median(kept_times_, trial_windows)), trial_time);
        }
        current_ = best_;
        return;
    }
    int64_t& time = per_frame_[best_];
    time = time == 0 ? per_frame : (time + per_frame) / 2;
    kept_times_[trial_done_ < trial_windows ? trial_done_ : trial_windows - 1] = per_frame;
    current_ = trial_;
}

// A neighbour that wins is kept and followed by a trial further the same
// way; one that loses by a trial the other way, later.
void ThreadTuner::end_trial(bool won, int64_t trial_time) {
    per_frame_[trial_] = trial_time;
    if (won) {
        best_ = trial_;
        probe_wait_ = probe_every;
    } else {
        probe_down_ = !probe_down_;
        if (probe_wait_ < most_probe_every) probe_wait_ *= 2;
    }
    trial_ = 0;
    windows_ = 0;
    current_ = best_;
}
