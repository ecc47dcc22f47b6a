/*
 * Draws a text bar over itself on one terminal line and erases it at the end. An inactive bar
 * ignores updates, and a steady clock limits how often an active one is redrawn.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace {
constexpr int bar_width = 40;
constexpr auto redraw_interval = std::chrono::milliseconds(250);
}  // namespace

ProgressBar::ProgressBar(uint32_t total)
    : total_(total), active_(total > progress_min_frames && isatty(STDERR_FILENO) == 1) {}

void ProgressBar::update(uint32_t done) {
    if (!active_) return;
    auto now = std::chrono::steady_clock::now();
    // The first update draws at once, since no earlier time counts yet.
    if (drawn_ && now - last_ < redraw_interval) return;
    last_ = now;
    draw(done);
}

void ProgressBar::draw(uint32_t done) {
    // Multiplied in 64 bits, as large frame counts times 40 or 100 overflow 32; 250 of 1000 fills
    // 10 cells.
    int filled = static_cast<int>(static_cast<uint64_t>(done) * bar_width / total_);
    int percent = static_cast<int>(static_cast<uint64_t>(done) * 100 / total_);
    char bar[bar_width + 1];
    for (int i = 0; i < bar_width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[bar_width] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%% %u/%u", bar, percent, done, total_);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (!active_ || !drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}
