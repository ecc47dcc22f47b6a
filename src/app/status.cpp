#include "app/status.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/frame_loop.h"
#include "host/text.h"

void set_status(StatusLine& status, const char* format, ...) {
    // vsnprintf cuts a longer text at 59 characters and always ends it with a
    // NUL, so values from an edited vars file cannot overrun the buffer.
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(status.status_text, status_text_size, format, args);
    va_end(args);
    status.remaining = status.duration;
    // A new announcement replaces what was queued too.
    status.next_text[0] = '\0';
}

void queue_status(StatusLine& status, const char* text) {
    std::snprintf(status.next_text, status_text_size, "%s", text);
}

void count_status(StatusLine& status, double last_frame) {
    if (!status.requester_wait) status.remaining -= last_frame;
    status.requester_wait = false;
    if (status.remaining <= 0.0 && status.next_text[0] != '\0') {
        std::memcpy(status.status_text, status.next_text, status_text_size);
        status.next_text[0] = '\0';
        status.remaining = status.duration;
    }
}

void draw_status(const StatusLine& status, Bitmap& frame) {
    host::draw_text(frame, 1, 10, status.status_text, static_cast<int32_t>(std::strlen(status.status_text)));
}

void format_fps_text(double fps, char out[11]) {
    char text[400];  // "%3.2f" of the largest double has over 300 digits
    std::snprintf(text, sizeof text, "fps:%3.2f   ", fps);
    std::memcpy(out, text, 10);
    out[10] = '\0';
}

void draw_fps(FpsState& fps, const FrameStats& stats, Bitmap& frame) {
    double* history = fps.fps_history;
    for (int i = 4; i > 0; --i) history[i] = history[i - 1];
    const double* t = stats.stage_time;
    history[0] = 1.0 / (t[0] + t[1] + t[2] + t[3]);
    fps.fps_average = (history[0] + history[1] + history[2] + history[3] + history[4]) / 5.0;
    char text[11];
    format_fps_text(fps.fps_average, text);
    host::draw_text(frame, 1, frame.height - 10, text, 10);
}
