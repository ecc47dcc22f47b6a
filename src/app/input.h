// The mouse and keyboard commands.
#pragma once
#include "app/frame_loop.h"
#include "base/failure.h"
#include "host/host.h"

struct Viewer;

// Takes one input event: changes settings, view state or render flags,
// announces the change on the status line, and may ask the loop to quit or to
// run the display choice after the batch. A texture reload whose file does not
// open fails.
Status handle_event(Viewer& viewer, const host::InputEvent& event, LoopFlags& flags);
