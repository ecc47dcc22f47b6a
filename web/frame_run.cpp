#include "frame_run.h"

#include <cstdio>
#include <cstring>

#include "app/release.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "host/web/web_bridge.h"
#include "host/web/web_display.h"
#include "host/web/web_host.h"
#include "options.h"
#include "sha256.h"

int run_frames(const std::vector<std::string>& arguments, std::string& digest) {
    std::vector<std::string> words{"ombix-render"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    RenderOptions options;
    Status parsed = parse_options(static_cast<int>(words.size()), argv.data(), options);
    if (parsed.failed()) {
        std::fprintf(stderr, "ombix-render: %s\n", parsed.message().c_str());
        return parsed.exit_code();
    }

    host::WebHost host(host::WebPacing::batch, false);
    Viewer viewer(host, Console(stdout), "ombix-render");
    StartUp start = render_start(options);
    start.settings = start_settings();
    start.threads = 1;  // the page has one thread
    // Nothing is drawn over the frames the digest is taken of.
    start.overlay = false;
    Started started = start_viewer(viewer, start);
    if (started.status.failed() || !started.frames) return finish(viewer, started.status);

    // Iteration k composes frame k; after it the frame is the previous one,
    // which iteration k + 1 shows.
    LoopFlags flags;
    std::vector<uint8_t> last_frame;
    int32_t width = 0, height = 0;
    for (uint32_t iteration = 1; iteration <= options.frames + 1; ++iteration) {
        Status status = frame_iteration(viewer, flags);
        if (status.failed()) return finish(viewer, status);
        if (iteration == options.frames) {
            const RenderTarget& t = viewer.renderer.target;
            digest = sha256_hex(t.chunkybuf2, static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height));
            last_frame.assign(t.chunkybuf2, t.chunkybuf2 + static_cast<std::size_t>(t.width) * t.height);
            width = t.width;
            height = t.height;
        }
    }
    print_statistics(viewer.console, viewer.statistics.stages);
    const Palette palette = viewer.display.palette;
    const int code = finish(viewer, Status{});
    // The canvas keeps the last frame (closing the display shows its first
    // buffer, a frame from the start of the run).
    std::vector<uint32_t> rgba;
    host::bitmap_to_rgba(Bitmap{width, height, last_frame.data()}, palette.rgb, rgba);
    ombix_web_present(reinterpret_cast<const uint8_t*>(rgba.data()), width, height);
    return code;
}
