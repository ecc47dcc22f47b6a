// The viewer's start-up in its fixed order, the frame loop, the end
// statistics and the exit.
#pragma once
#include "base/failure.h"

struct Viewer;

// One whole run of the viewer with the command line: returns the exit code
// after everything is released and the closing message printed.
int run_viewer(Viewer& viewer, int argc, char** argv);

// The start-up steps from the object to its first projection: object file
// and work arrays, texture buffer and texture, dot sprite buffer and tables,
// preparation. Needs the host parts open.
Status load_scene(Viewer& viewer, const char* object_file);
