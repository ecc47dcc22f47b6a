// The frame loop, its timing and its statistics.
#pragma once
#include <cstdint>

#include "base/console.h"
#include "base/failure.h"
#include "host/host.h"

struct Viewer;

// A stopwatch on one of the host's clocks: the seconds since the previous
// reading, the first reading giving 0.
struct ClockReading {
    uint32_t secs = 0;
    uint32_t micros = 0;
};
float seconds_since(ClockReading& previous, host::TimeOfDay now);

// The stages of an iteration, timed one by one, in this order.
enum class Stage : uint8_t {
    render,    // the frame drawn
    write,     // the previous frame written to the screen buffer
    show,      // the overlays drawn over it and the buffer shown
    input,     // the input handled, the rotation stepped, the frames swapped
};
constexpr int stage_count = 4;

struct FrameStats {
    double frames = 0.0;
    double stage_time[stage_count] = {};    // latest duration of each stage (frame clock), by Stage
    double stage_sum[stage_count] = {};     // run-long sums (frame clock)
    double measured_sum[stage_count] = {};  // run-long sums on the statistics clock
    double last_frame = 0.0;    // the previous iteration's frame time
    ClockReading frame_clock;
    ClockReading statistics_clock;
};

// The loop's own flags, set by the input commands.
struct LoopFlags {
    bool quit = false;
    bool mode_request = false;
};

// Starts the clocks, so that the first measured stage starts from here.
void start_frame_clocks(host::Host& host, FrameStats& stats);
// One iteration: render, write, overlay and show, input, the automatic
// rotation and the buffer swap, then a requested display choice. A failure
// (of a texture reload or of the display choice) ends the run.
Status frame_iteration(Viewer& viewer, LoopFlags& flags);
// Runs iterations until quit.
Status frame_loop(Viewer& viewer);

// The three end-statistics lines.
void print_statistics(const Console& console, const FrameStats& stats);
