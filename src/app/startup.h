// The viewer's start-up in its fixed order, the frame loop, the end
// statistics and the exit.
#pragma once
#include <functional>

#include "base/failure.h"

struct Viewer;

// What a caller sets over the settings once they are read and before the
// display is chosen (the browser page: its URL's parameters, and the display
// the user chose in an earlier run). It returns true when it has chosen the
// display itself, so that a start without a settings file does not ask.
using StartSettings = std::function<bool(Viewer& viewer)>;

// One whole run of the viewer with the command line: returns the exit code
// after everything is released and the closing message printed.
int run_viewer(Viewer& viewer, int argc, char** argv, const StartSettings& start_settings = {});

// The start-up steps from the object to its first projection: object file
// and work arrays, texture buffer and texture, dot sprite buffer and tables,
// preparation. Needs the host parts open.
Status load_scene(Viewer& viewer, const char* object_file);
