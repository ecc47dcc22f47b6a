#include "app/startup.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/browse.h"
#include "app/input.h"
#include "app/release.h"
#include "app/texture_choice.h"
#include "app/viewer.h"
#include "base/path_name.h"
#include "render/thread_count.h"

namespace {

// The threads a frame is drawn with: OMBIX_THREADS (1 to 256; 1 draws on the
// program's own thread and starts none), or 0 without it: as many as the
// frames' times show to pay, up to the processors the program may use. A
// value that is not such a count is named on standard error and the default
// used.
int32_t thread_setting(const Viewer& viewer) {
    const char* text = std::getenv("OMBIX_THREADS");
    if (!text || !*text) return 0;
    int32_t count = 0;
    if (parse_thread_count(text, count)) return count;
    viewer.console.reason("%s: OMBIX_THREADS=%s is not a thread count from 1 to %d; drawing with up to %d\n",
                          viewer.program_name, text, max_band_threads, thread_ceiling(max_band_threads));
    return 0;
}

// Everything up to the end statistics; the usage case is no failure.
Status start_and_run(Viewer& viewer, int argc, char** argv, const StartSettings& start_settings) {
    // Before the settings are read, so a settings file can replace it.
    ViewerVars& vars = viewer.settings.vars;
    std::strcpy(vars.envmapname, default_envmap_name);
    Status status = open_libraries(viewer.host, viewer.libraries);
    if (status.failed()) return status;
    // Without a settings file the display is chosen first.
    const bool settings_read = !load_vars(env_vars_path, vars).failed();
    const bool display_given = start_settings && start_settings(viewer);
    if (!settings_read && !display_given) {
        status = choose_display(viewer);
        if (status.failed()) return status;
    }
    // A quit asked for during start-up (a signal, a window closed while a
    // requester was up) ends the program at once, with the usual release.
    if (viewer.host.quit_pending()) return Status{};
    if (argc != 2) {
        viewer.console.print("Usage: %s <lwobj filename>\n", argc > 0 ? argv[0] : "ombix");
        return Status{};
    }
    viewer.browsing.start_folders = true;
    status = load_scene(viewer, argv[1]);
    if (status.failed()) return status;
    if (viewer.host.quit_pending()) return Status{};
    if (!viewer.display.is_open()) {
        status = open_display(viewer);
        if (status.failed()) return status;
    }
    set_status(viewer.settings.status, "Ombix");
    // Where the window holds the pointer, how to get it back follows.
    if (viewer.host.pointer_held()) queue_status(viewer.settings.status, pointer_held_text);
    if (const int32_t forced = thread_setting(viewer)) {
        viewer.renderer.bands.start(forced);
    } else {
        viewer.renderer.bands.start_measured(thread_ceiling(max_band_threads));
    }
    start_frame_clocks(viewer.host, viewer.statistics.stages);
    status = frame_loop(viewer);
    if (status.failed()) return status;
    print_statistics(viewer.console, viewer.statistics.stages);
    return Status{};
}

}  // namespace

Status load_scene(Viewer& viewer, const char* object_file) {
    Renderer& renderer = viewer.renderer;
    // A failure before the object is installed frees it on the way out,
    // first, as the release would.
    SceneData loaded;
    bool cancelled = false;
    Status status = load_start_object(viewer, object_file, loaded, cancelled);
    if (status.failed()) return status;
    // A quit during a long import ends the run at once with nothing to say
    // and exit code 0, as a quit during start-up does.
    if (cancelled) return Status::failure("", exit_ok);
    status = alloc_work_arrays(loaded);
    if (status.failed()) return status;
    status = load_envmap(viewer);
    if (status.failed()) return status;
    status = renderer.make_dots();
    if (status.failed()) return status;
    // Preparation, the bands' triangles and the first projection, at the
    // size the display has or will open with.
    renderer.install(loaded);
    rotate_light(renderer.view, renderer.light);
    return Status{};
}

int run_viewer(Viewer& viewer, int argc, char** argv, const StartSettings& start_settings) {
    Status status = start_and_run(viewer, argc, argv, start_settings);
    return finish(viewer, status);
}
