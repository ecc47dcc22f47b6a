// The mouse and keyboard commands.
#pragma once
#include "app/frame_loop.h"
#include "base/failure.h"
#include "host/host.h"

struct Viewer;

// Takes one input event: changes settings, view state or render flags,
// announces the change on the status line, and may ask the loop to quit or to
// run the display choice after the batch. (A texture the reload key chooses
// that does not open is refused with a status line; the texture stays.)
Status handle_event(Viewer& viewer, const host::InputEvent& event, LoopFlags& flags);

// What the status line says when the window takes the pointer: how to let it go.
constexpr const char* pointer_held_text = "pointer held: g lets it go";
