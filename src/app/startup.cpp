#include "app/startup.h"

#include <algorithm>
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

// The settings: a fixed run's own, or the viewer's from ENV:Ombix.vars,
// without which the display is chosen first (unless the run gives one).
// Then what the run sets over them.
Status read_settings(Viewer& viewer, const StartUp& start) {
    ViewerVars& vars = viewer.settings.vars;
    bool settings_read = true;
    if (start.settings) {
        vars = *start.settings;
    } else {
        settings_read = !load_vars(env_vars_path, vars).failed();
    }
    apply_overrides(start.overrides, vars);
    if (start.display) {
        vars.mode_id = start.display->mode_id;
        vars.width = start.display->width;
        vars.height = start.display->height;
    }
    if (!settings_read && !start.display) return choose_display(viewer);
    return Status{};
}

// The frames begin with the display open, from black for a fixed run, with
// the first status message or nothing over them.
Status open_first_frame(Viewer& viewer, const StartUp& start) {
    if (!viewer.display.is_open()) {
        Status status = open_display(viewer);
        if (status.failed()) return status;
    }
    if (start.fixed_frames) zero_frame_buffers(viewer.renderer.target);
    Settings& settings = viewer.settings;
    if (start.overlay) {
        set_status(settings.status, "Ombix");
        // Where the window holds the pointer, how to get it back follows.
        if (viewer.host.pointer_held()) queue_status(settings.status, pointer_held_text);
    } else {
        // open_display announced the gammas; nothing is drawn over the frames.
        settings.vars.fps_counter = 0;
        settings.status.status_text[0] = '\0';
        settings.status.remaining = 0.0;
    }
    return Status{};
}

void start_threads(Viewer& viewer, const StartUp& start) {
    BandPool& bands = viewer.renderer.bands;
    const int32_t forced = start.threads ? *start.threads : thread_setting(viewer);
    // The pool's workers take no signal sent to the process, so the program's
    // own thread takes the ending signals and its waits are the ones they
    // interrupt.
    if (forced > 0) {
        bands.start(forced);
    } else {
        bands.start_measured(thread_ceiling(max_band_threads));
    }
}

// The frames and the end statistics after the start-up.
Status run_frames(Viewer& viewer, const Started& started) {
    if (started.status.failed() || !started.frames) return started.status;
    Status status = frame_loop(viewer);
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

bool imported_quit(const Status& status) {
    return status.failed() && status.message().empty() && status.exit_code() == exit_ok;
}

void apply_overrides(const SettingOverrides& o, ViewerVars& v) {
    if (o.style) v.obj_style = *o.style;
    if (o.background) v.clear_style = *o.background;
    if (o.dots) v.dots = 1;
    if (o.width) v.width = *o.width;
    if (o.height) v.height = *o.height;
    if (o.rotate) v.rotate_speed = *o.rotate;
    if (o.texture) {
        std::memset(v.envmapname, 0, envmapname_size);
        std::memcpy(v.envmapname, o.texture->data(), std::min(o.texture->size(), std::size_t{envmapname_size - 1}));
    }
    if (o.gamma[0]) v.gamma_r = *o.gamma[0];
    if (o.gamma[1]) v.gamma_g = *o.gamma[1];
    if (o.gamma[2]) v.gamma_b = *o.gamma[2];
}

ViewerVars start_settings() {
    ViewerVars vars = builtin_vars;
    std::strcpy(vars.envmapname, default_envmap_name);
    return vars;
}

Started start_viewer(Viewer& viewer, const StartUp& start) {
    viewer.started = true;
    // Before the settings are read, so a settings file can replace it.
    std::strcpy(viewer.settings.vars.envmapname, default_envmap_name);
    Started started;
    Status& status = started.status;
    status = open_libraries(viewer.host, viewer.libraries);
    if (status.failed()) return started;
    status = read_settings(viewer, start);
    if (status.failed()) return started;
    // A quit asked for during start-up (a signal, a window closed while a
    // requester was up) ends the program at once, with the usual release.
    if (viewer.host.quit_pending()) return started;
    if (!start.object) {
        viewer.console.print("Usage: %s <lwobj filename>\n", start.program);
        return started;
    }
    viewer.import_settings = start.import;
    viewer.browsing.start_folders = start.folders;
    status = load_scene(viewer, start.object);
    // A quit during a long import ends the run as a quit during start-up does.
    if (imported_quit(status)) {
        status = Status{};
        return started;
    }
    if (status.failed()) return started;
    if (viewer.host.quit_pending()) return started;
    ViewAngles& view = viewer.renderer.view;
    view.mouse_x = static_cast<int32_t>(static_cast<uint32_t>(view.mouse_x) + static_cast<uint32_t>(start.mouse_dx));
    view.mouse_y = static_cast<int32_t>(static_cast<uint32_t>(view.mouse_y) + static_cast<uint32_t>(start.mouse_dy));
    status = open_first_frame(viewer, start);
    if (status.failed()) return started;
    start_threads(viewer, start);
    start_frame_clocks(viewer.host, viewer.statistics.stages);
    started.frames = true;
    return started;
}

int run_viewer(Viewer& viewer, const StartUp& start) {
    return finish(viewer, run_frames(viewer, start_viewer(viewer, start)));
}

int run_viewer(Viewer& viewer, int argc, char** argv) {
    StartUp start;
    if (argc > 0) start.program = argv[0];
    if (argc == 2) start.object = argv[1];
    start.folders = true;
    return run_viewer(viewer, start);
}
