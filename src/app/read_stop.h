// Long reads of the viewer (an object at start-up or dropped on the window)
// end as soon as the program is asked to quit: a window close, Esc or a quit
// signal waiting in the host.
#pragma once
#include "base/read_file.h"
#include "host/host.h"

inline ReadStop quit_stops_reading(host::Host& host) {
    return ReadStop{[](void* context) { return static_cast<host::Host*>(context)->quit_pending(); }, &host};
}
