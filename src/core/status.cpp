#include "core/status.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "core/frame_loop.h"
#include "render/target.h"

StatusLine status_line = {{}, 0.0, 2.0};
FpsState fps_state;

void status_subsystem_reset() {
    status_line = StatusLine{{}, 0.0, 2.0};
    fps_state = FpsState{};
}

void set_status(const char* format, ...) {
    // vsnprintf cuts a longer text at 59 characters and always ends it with a
    // NUL, so values from an edited vars file cannot overrun the buffer.
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(status_line.status_text, status_text_size, format, args);
    va_end(args);
    status_line.remaining = status_line.duration;
}

void draw_status() {
    os::RastPort* port = &display_state.rport;
    os::Move(port, 1, 10);
    os::Text(port, status_line.status_text,
             static_cast<int32_t>(std::strlen(status_line.status_text)));
}

void format_fps_text(double fps, char out[11]) {
    char text[400];  // "%3.2f" of the largest double has over 300 digits
    std::snprintf(text, sizeof text, "fps:%3.2f   ", fps);
    std::memcpy(out, text, 10);
    out[10] = '\0';
}

void draw_fps() {
    double* history = fps_state.fps_history;
    for (int i = 4; i > 0; --i) history[i] = history[i - 1];
    const double* t = frame_stats.stage_time;
    history[0] = 1.0 / (t[0] + t[1] + t[2] + t[3]);
    fps_state.fps_average = (history[0] + history[1] + history[2] + history[3] + history[4]) / 5.0;
    char text[11];
    format_fps_text(fps_state.fps_average, text);
    os::RastPort* port = &display_state.rport;
    os::Move(port, 1, render_target.height - 10);
    os::Text(port, text, 10);
}
