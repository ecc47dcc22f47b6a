// A progress bar on standard error for long runs at a terminal.
#pragma once
#include <chrono>
#include <cstdint>

// Runs of more frames than this show a bar.
constexpr uint32_t progress_min_frames = 200;

class ProgressBar {
public:
    // Active only when standard error is a terminal and the run is long.
    explicit ProgressBar(uint32_t total);
    // Redraws at most four times a second.
    void update(uint32_t done);
    // Clears the bar's line.
    void finish();

private:
    void draw(uint32_t done);

    uint32_t total_;
    bool active_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};
