// The screenshot key: the frame on screen kept as a picture.
#pragma once

#include "host/host.h"

class Console;
struct DisplayState;
struct StatusLine;

// Saves the frame last shown (with the overlay as the user saw it) through
// the host as "ombix-YYYYMMDD-HHMMSS.png" and says where on the status line;
// a failure is said there and on the console's reasons after the program's
// name, and the viewer goes on.
void take_screenshot(host::Host& host, const DisplayState& display, StatusLine& status, const Console& console,
                     const char* program_name);
