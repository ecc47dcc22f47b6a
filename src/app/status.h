// The status line and the frame-rate overlay.
#pragma once
#include <cstddef>

#include "base/bitmap.h"

struct FrameStats;

constexpr std::size_t status_text_size = 60;  // at most 59 characters and a NUL

struct StatusLine {
    char status_text[status_text_size] = {};
    double remaining = 0.0;  // seconds the text is still shown
    double duration = 2.0;   // never changed
    // A requester was open during this iteration's input: the next frame time
    // holds the user's wait in it and is not counted against the text, so a
    // change made in a requester is announced for two seconds of frames.
    bool requester_wait = false;
    // A text shown next, for its two seconds, once the current one has had
    // its time (empty: none).
    char next_text[status_text_size] = {};
};

struct FpsState {
    double fps_history[5] = {};  // newest first
    double fps_average = 0.0;
};

// Formats into status_text (cut to 59 characters), restarts the countdown
// and drops a queued text.
void set_status(StatusLine& status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Queues text (cut to 59 characters) to follow the text shown now.
void queue_status(StatusLine& status, const char* text);
// Counts the frame time last_frame off the text shown; a queued text follows
// one whose time is up.
void count_status(StatusLine& status, double last_frame);

// The status text at the top left of the frame.
void draw_status(const StatusLine& status, Bitmap& frame);
// Takes this frame's rate into the history and draws the average at the
// bottom left.
void draw_fps(FpsState& fps, const FrameStats& stats, Bitmap& frame);

// The first ten characters of "fps:%3.2f   " for a rate, NUL-terminated.
void format_fps_text(double fps, char out[11]);
