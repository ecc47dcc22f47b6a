// The viewer's start-up in its fixed order, the frame loop, the end
// statistics and the exit. One start-up serves the viewer, ombix-render and
// the page's runs; what differs between them is said in StartUp.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/failure.h"
#include "base/vars.h"
#include "host/host.h"
#include "import/import.h"

struct Viewer;

// What a run sets over the settings once they are read, each only when
// given (ombix-render's options, the page's URL parameters).
struct SettingOverrides {
    std::optional<int32_t> style;
    std::optional<int32_t> background;
    bool dots = false;  // vertex dots on
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::optional<double> rotate;
    std::optional<std::string> texture;  // shorter than envmapname_size
    std::optional<double> gamma[3];
};
void apply_overrides(const SettingOverrides& overrides, ViewerVars& vars);

// How a run starts.
struct StartUp {
    const char* program = "ombix";  // as invoked, for the usage text
    // The object file; none: the usage text, and the run ends without a
    // failure.
    const char* object = nullptr;
    // The settings a fixed run made for itself (start_settings(), perhaps
    // with a vars file over them). None: the viewer's own, read from
    // ENV:Ombix.vars, and without that file the display is chosen first.
    std::optional<ViewerVars> settings;
    SettingOverrides overrides;
    // The display mode and size to start with, over the settings: a start
    // without a settings file then does not ask.
    std::optional<host::DisplayMode> display;
    // Mouse movement added after the first projection, before the first
    // frame (the sums wrap as the input commands' do).
    int32_t mouse_dx = 0;
    int32_t mouse_dy = 0;
    // Frames start from black with an empty depth buffer, so that a run
    // repeats exactly.
    bool fixed_frames = false;
    // The status line ("Ombix" first) and the frame-rate counter over the
    // frames; without it nothing is drawn over them.
    bool overlay = true;
    // The threads a frame is drawn with: that many; 0: as many as the
    // frames' times show to pay, up to the processors the program may use;
    // none: OMBIX_THREADS, else as 0.
    std::optional<int32_t> threads;
    // How a mesh of another format is placed (ombix-render's --scale, --up).
    mesh_import::Settings import;
    // A folder as the object opens its first object (the viewer's command
    // line; ombix-render takes object files only).
    bool folders = false;
};

// The settings as the start-up's first step leaves them: the built-in values
// and the default texture name.
ViewerVars start_settings();

// What the start-up left: a failure, which ends the run through finish; or
// whether the frames are to run (not after the usage text, nor after a quit
// asked for during start-up, which ends the run at once).
struct Started {
    Status status;
    bool frames = false;
};

// Everything up to the first frame, in the fixed order: default texture
// name, host parts, settings, the object, texture, dot sprite and
// preparation, display, first status, threads and clocks.
Started start_viewer(Viewer& viewer, const StartUp& start);

// One whole run of the viewer: the start-up, the frame loop until a quit,
// the end statistics; returns the exit code after everything is released
// and the closing message printed.
int run_viewer(Viewer& viewer, const StartUp& start);
// The same with the viewer's command line: exactly one object file.
int run_viewer(Viewer& viewer, int argc, char** argv);

// The start-up steps from the object to its first projection: object file
// (an LWOB object, a mesh the import reads, or where the viewer's browsing
// allows it a folder's first object) and work arrays, texture buffer and
// texture, dot sprite buffer and tables, preparation. Needs the host parts
// open. A quit asked for during a long import ends it with a failure that
// has no message and exit code 0 (imported_quit).
Status load_scene(Viewer& viewer, const char* object_file);
bool imported_quit(const Status& status);
