// The frame loop, its timing and its statistics.
#pragma once
#include <cstdint>

struct FrameStats {
    double frames;
    double stage_time[4];
    double stage_sum[4];
    double last_frame;
    uint32_t previous_secs;
    uint32_t previous_micros;
};

// The loop's own flags, set by the input commands.
struct LoopFlags {
    bool quit;
    bool mode_request;
};

extern FrameStats frame_stats;

void frame_loop_subsystem_reset();

float elapsed_time();
void render_frame();

// One iteration (steps 1 to 16 of the loop); returns true when quit was set.
bool frame_iteration(LoopFlags& flags);
// Runs iterations until quit.
void frame_loop();

// The three end-statistics lines.
void print_statistics();
