// The four host libraries opened at start-up and held until the exit.
#pragma once
#include "display/platform/platform.h"

struct Libraries {
    os::Library* graphics;
    os::Library* intuition;
    os::Library* lowlevel;
    os::Library* asl;
};

extern Libraries libraries;

// Opens graphics, intuition, lowlevel and asl in this order; a failure ends the
// program through close_all with that library's message.
void open_libraries();
// Closes asl, lowlevel, intuition and graphics, each only if open.
void close_libraries();
