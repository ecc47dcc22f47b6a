// The viewer's whole state: one object, made by the program's main (or by
// ombix-render's run), in parts that each step takes as it needs them: the
// host and the console, the settings and what is said about them, the host
// parts, the display, the renderer, and the statistics.
#pragma once
#include <cstdint>

#include "app/browse.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/libraries.h"
#include "app/status.h"
#include "base/console.h"
#include "base/vars.h"
#include "host/host.h"
#include "import/import.h"
#include "render/renderer.h"

// The settings and what is shown about them: the values the vars file keeps,
// the status line that announces each change, and the key table over the
// frame.
struct Settings {
    ViewerVars vars = builtin_vars;
    StatusLine status;
    bool help_shown = false;  // the key table over the frame, until the next key
    int help_page = 0;        // the page of it shown, where the frame needs several
};

// What the frame loop measures: the frame count and the stage times, and the
// rate history of the frame-rate overlay.
struct Statistics {
    FrameStats stages;
    FpsState fps;
};

struct Viewer {
    Viewer(host::Host& host_layer, Console console_stream, const char* name)
        : host(host_layer), console(console_stream), program_name(name) {}
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    host::Host& host;
    Console console;
    const char* program_name;  // before the reason lines on standard error
    // The start-up has begun: from then on the exit releases, with the
    // display's closing lines; a run that fails its own checks before it
    // (ombix-render's files) has nothing to release.
    bool started = false;

    Settings settings;
    Libraries libraries;
    DisplayState display;
    Renderer renderer{settings.vars};
    Statistics statistics;
    // Where objects come from: how meshes of other formats are placed
    // (ombix-render's --scale, --up), and where the object shown is in its
    // folder.
    mesh_import::Settings import_settings;
    Browsing browsing;
};
