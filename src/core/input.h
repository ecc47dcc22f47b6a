// The mouse and keyboard commands.
#pragma once
#include "core/frame_loop.h"
#include "display/platform/platform.h"

void handle_message(const os::IntuiMessage& message, LoopFlags& flags);
