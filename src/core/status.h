// The status line and the frame-rate overlay.
#pragma once
#include <cstddef>

constexpr std::size_t status_text_size = 60;  // at most 59 characters and a NUL

struct StatusLine {
    char status_text[status_text_size];
    double remaining;  // seconds the text is still shown
    double duration;   // 2.0, never changed
};

struct FpsState {
    double fps_history[5];  // newest first
    double fps_average;
};

extern StatusLine status_line;
extern FpsState fps_state;

void status_subsystem_reset();

// Formats into status_text (cut to 59 characters) and restarts the countdown.
void set_status(const char* format, ...) __attribute__((format(printf, 1, 2)));

void draw_status();
void draw_fps();

// The first ten characters of "fps:%3.2f   " for a rate, NUL-terminated.
void format_fps_text(double fps, char out[11]);
