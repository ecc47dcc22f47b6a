// Controls of the headless backend: scripted input, captured frames, scripted
// requester answers, a simulated clock and subsystems that can be made to fail.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include "display/platform/platform.h"

namespace headless {

// Called for every accepted screen-buffer change: the buffer's pixels and the
// colour table in force, as 256 entries of 0x00RRGGBB.
using FrameSink = std::function<void(const os::BitMap& frame, const uint32_t* rgb)>;

// Back to the defaults: nothing fails, every change accepted, no sink, empty
// queues, clock at 1000000 s stepping 1000 microseconds per reading, the
// requesters holding mode 0, 320 x 256 and drawer "" / file "Ombix_envmap.chunky".
void reset();

void set_frame_sink(FrameSink sink);

// Library name as given to OpenLibrary ("graphics.library", ...).
void fail_library(const std::string& name);
void fail_screen();
void fail_window();
// 0, 1 or 2: that AllocScreenBuffer call of each display opening fails.
void fail_screen_buffer(int index);
// AllocAslRequestTags returns nullptr for both kinds.
void fail_requesters();
// Every change whose 1-based sequence number n has refuse(n) true is refused.
void set_change_refusal(std::function<bool(uint64_t)> refuse);

// The clock: each gettimeofday returns the current value, then advances it.
void set_clock(uint32_t start_secs, uint32_t step_micros);

// A message that becomes available in the given drain of the message port
// (the n-th time the queue is drained until empty, counting from 1; the frame
// loop drains once per iteration, so drain n is iteration n).
void push_message(uint32_t drain, const os::IntuiMessage& message);

// Answers for the next requesters, in order; when none is left a requester
// returns what it held (OK).
void push_screenmode_answer(uint32_t mode_id, int32_t width, int32_t height, bool ok = true);
void push_file_answer(const std::string& drawer, const std::string& file, bool ok = true);

// What the backend saw, for tests.
struct Counters {
    uint64_t changes_accepted;
    uint64_t changes_refused;
    uint64_t wait_tof;
    uint64_t screens_opened;
    uint64_t file_requests;
    uint64_t screenmode_requests;
    uint32_t drains;
};
Counters counters();
// The colour table last loaded, 256 entries of 0x00RRGGBB.
const uint32_t* current_palette();

}  // namespace headless
