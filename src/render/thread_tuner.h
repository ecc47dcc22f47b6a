// The number of threads the next frame is drawn with, chosen from the times
// of the frames before it: frames are timed in windows of a few at one
// count, the count with the shortest frames is kept, and now and then a
// neighbouring count is tried to tell whether it has become better (the
// machine got busier or idler, the frame bigger or smaller). A trial is a
// few windows at the neighbour, each following one at the kept count, and
// their medians are compared: what the machine's other work does to frames
// then falls on both counts alike, and one window held up does not decide.
// At the start the
// counts 1, 2, 4, 8, ... are tried while each is at most a quarter slower
// than the best before it (two threads can gain little where four gain
// much), so a frame that gains nothing from threads is soon drawn by one
// thread again, and the frames are never for long slower than one thread's.
// No clock of its own: the caller gives the times, which keeps it testable.
#pragma once
#include <cstdint>

class ThreadTuner {
public:
    static constexpr int32_t max_threads = 256;

    // Counts 1 .. ceiling; starts at 1.
    explicit ThreadTuner(int32_t ceiling = 1) { reset(ceiling); }
    void reset(int32_t ceiling);

    // The count for the next frame, at most limit (the frame's own bound,
    // from its size; at least 1).
    int32_t next(int32_t limit);
    // The time the frame drawn with the count next() gave took.
    void frame_done(int32_t threads, int64_t nanoseconds);
    // The frames have changed their kind (style, size, object): what was
    // measured no longer holds.
    void forget();
    // The most threads the machine's processors have room for now, beside
    // its other work (1 .. ceiling): no count above it is tried. A kept
    // count above it stays until a trial at the room shows it slower.
    void set_room(int32_t room);
    int32_t room() const { return room_; }

    int32_t ceiling() const { return ceiling_; }
    int32_t best() const { return best_; }

    // A window ends after this many frames and this much time, or after
    // most_window_frames.
    static constexpr int32_t window_frames = 4;
    static constexpr int64_t window_nanoseconds = 5000000;
    static constexpr int32_t most_window_frames = 64;
    // While the climb doubles the count, a window is shorter: the climb
    // goes on past a count that is merely close to the best, so a window
    // that one frame more would have changed does not decide much, and the
    // frames reach the count that pays sooner after each change of style,
    // size or object.
    static constexpr int32_t climb_window_frames = 2;
    static constexpr int64_t climb_window_nanoseconds = 1000000;
    // A neighbour's window comes after probe_every windows at the kept
    // count; each probe that loses doubles the wait, up to most_probe_every
    // (a probe on a machine whose cores are all taken costs), and one that
    // wins brings it back.
    static constexpr int32_t probe_every = 8;
    static constexpr int32_t most_probe_every = 64;
    // Windows at the neighbour in one trial, each after one at the kept count.
    static constexpr int32_t trial_windows = 3;

private:
    // A window's frame time; cut_short: a window on trial ended early, lost.
    void window_done(int32_t threads, int64_t per_frame, bool cut_short);
    void trial_window_done(int32_t threads, int64_t per_frame, bool cut_short);
    void end_trial(bool won, int64_t trial_time);
    int32_t room_bound() const { return limit_ < room_ ? limit_ : room_; }

    int32_t ceiling_ = 1;
    int32_t limit_ = 1;
    int32_t room_ = 1;
    int32_t current_ = 1;   // the count of the window being timed
    int32_t best_ = 1;
    bool climbing_ = true;  // trying 1, 2, 4, ... while each gains
    int32_t windows_ = 0;   // since the last probe
    int32_t probe_wait_ = probe_every;
    bool probe_down_ = true;
    // The trial under way (0: none): the neighbour, and the windows timed
    // at it and at the kept count since it began.
    int32_t trial_ = 0;
    int32_t trial_done_ = 0;
    int64_t trial_times_[trial_windows] = {};
    int64_t kept_times_[trial_windows] = {};
    int32_t frames_ = 0;    // of the window being timed
    int64_t time_ = 0;
    int64_t slowest_ = 0;   // its slowest frame
    // The frame time measured at each count (see window_done); 0: unknown.
    int64_t per_frame_[max_threads + 1] = {};
};
