// The four host parts opened at start-up and held until the exit.
#pragma once
#include "base/failure.h"
#include "host/host.h"

struct Libraries {
    bool open[4] = {};  // by host::Library
};

// Opens graphics, intuition, lowlevel and asl in this order; a failure
// returns that part's message.
Status open_libraries(host::Host& host, Libraries& libraries);
// Closes asl, lowlevel, intuition and graphics, each only if open.
void close_libraries(host::Host& host, Libraries& libraries);
