#include "frame_run.h"

#include <cstdio>
#include <cstring>

#include "app/release.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "host/web/web_host.h"
#include "options.h"
#include "sha256.h"

namespace {

constexpr int exit_usage = 2;

// The options the page offers, over the built-in settings.
void apply_options(const RenderOptions& o, ViewerVars& v) {
    if (o.style) v.obj_style = *o.style;
    if (o.background) v.clear_style = *o.background;
    if (o.dots) v.dots = 1;
    if (o.width) v.width = *o.width;
    if (o.height) v.height = *o.height;
    if (o.rotate) v.rotate_speed = *o.rotate;
}

// Frames start from black with an empty depth buffer, as ombix-render's do.
void zero_frame_buffers(const RenderTarget& t) {
    std::size_t pixels = static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height);
    std::memset(t.chunkybuf1, 0, pixels);
    std::memset(t.chunkybuf2, 0, pixels);
    std::memset(t.zbuf, 0, pixels * sizeof(uint16_t));
}

}  // namespace

int run_frames(const std::vector<std::string>& arguments, std::string& digest) {
    std::vector<std::string> words{"ombix-render"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    RenderOptions options;
    std::string error;
    if (!parse_options(static_cast<int>(words.size()), argv.data(), options, error)) {
        std::fprintf(stderr, "ombix-render: %s\n", error.c_str());
        return exit_usage;
    }

    host::WebHost host(host::WebPacing::batch, false);
    Viewer viewer(host, Console(stdout), "ombix-render");
    std::strcpy(viewer.vars.envmapname, default_envmap_name);
    Status status = open_libraries(host, viewer.libraries);
    if (status.failed()) return finish(viewer, status);
    apply_options(options, viewer.vars);
    status = load_scene(viewer, options.object.c_str());
    if (status.failed()) return finish(viewer, status);
    // The mouse movement made before the first frame; the sums wrap as the
    // input commands' do.
    ViewAngles& view = viewer.view;
    view.mouse_x = static_cast<int32_t>(static_cast<uint32_t>(view.mouse_x) + static_cast<uint32_t>(options.mouse_dx));
    view.mouse_y = static_cast<int32_t>(static_cast<uint32_t>(view.mouse_y) + static_cast<uint32_t>(options.mouse_dy));
    status = open_display(viewer);
    if (status.failed()) return finish(viewer, status);
    zero_frame_buffers(viewer.target);
    // Nothing drawn over the frames: open_display announced the gammas.
    viewer.vars.fps_counter = 0;
    viewer.status.status_text[0] = '\0';
    viewer.status.remaining = 0.0;

    // Iteration k composes frame k; after it the frame is the previous one,
    // which iteration k + 1 shows.
    start_frame_clocks(viewer);
    LoopFlags flags;
    for (uint32_t iteration = 1; iteration <= options.frames + 1; ++iteration) {
        status = frame_iteration(viewer, flags);
        if (status.failed()) return finish(viewer, status);
        if (iteration == options.frames) {
            const RenderTarget& t = viewer.target;
            digest = sha256_hex(t.chunkybuf2, static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height));
        }
    }
    print_statistics(viewer);
    return finish(viewer, Status{});
}
