#include "app/display.h"

#include <cstdio>
#include <cstring>

#include "app/palette.h"
#include "app/viewer.h"

void* alloc_frame_buffer(int64_t width, int64_t height, int64_t bytes_per_pixel) {
    constexpr int64_t max_pixels = int64_t{host::max_frame_side} * host::max_frame_side;
    if (width <= 0 || height <= 0 || width * height > max_pixels) return nullptr;
    // Zeroed: a new buffer starts black, never with what the memory held
    // (after "m", a former frame or its status text).
    return std::calloc(static_cast<std::size_t>(width * height), static_cast<std::size_t>(bytes_per_pixel));
}

void zero_frame_buffers(const RenderTarget& t) {
    std::size_t pixels = static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height);
    std::memset(t.chunkybuf1, 0, pixels);
    std::memset(t.chunkybuf2, 0, pixels);
    std::memset(t.zbuf, 0, pixels * sizeof(uint16_t));
}

void rotate_scrbuf(DisplayState& d) {
    const int shown = d.scrbuf[0];
    d.scrbuf[0] = d.scrbuf[1];
    d.scrbuf[1] = d.scrbuf[2];
    d.scrbuf[2] = shown;
}

namespace {

struct BufferStep {
    FrameBuffer DisplayState::*buffer;
    int64_t bytes_per_pixel;
    const char* failure;
};

constexpr BufferStep buffer_steps[] = {
    {&DisplayState::chunky_a, 1, "Couldn't allocate *chunkybuf1 memory\n"},
    {&DisplayState::chunky_b, 1, "Couldn't allocate *chunkybuf2 memory\n"},
    {&DisplayState::depth, 2, "Couldn't allocate *zbuf memory\n"},
    {&DisplayState::planarbuf1, 1, "Couldn't allocate *planarbuf1 memory\n"},
    {&DisplayState::planarbuf2, 1, "Couldn't allocate *planarbuf2 memory\n"},
};

}  // namespace

Status open_display(Viewer& viewer) {
    DisplayState& d = viewer.display;
    const ViewerVars& v = viewer.settings.vars;
    for (const BufferStep& step : buffer_steps) {
        (d.*step.buffer).reset(static_cast<uint8_t*>(alloc_frame_buffer(v.width, v.height, step.bytes_per_pixel)));
        if (!(d.*step.buffer)) return Status::failure(step.failure);
    }
    // The renderer works with the size the buffers were allocated for; a vars
    // file loaded while the display is open changes the settings only.
    RenderTarget& t = viewer.renderer.target;
    t.width = v.width;
    t.height = v.height;
    t.chunkybuf1 = d.chunky_a.get();
    t.chunkybuf2 = d.chunky_b.get();
    t.zbuf = reinterpret_cast<uint16_t*>(d.depth.get());

    host::DisplayOpening opening;
    d.display = viewer.host.open_display(host::DisplayMode{v.mode_id, v.width, v.height}, opening);
    if (!opening.screen) return Status::failure("Couldn't open screen\n").with_detail(opening.reason);
    if (!opening.window) return Status::failure("Couldn't open window\n").with_detail(opening.reason);
    for (bool made : opening.buffers) {
        if (!made) {
            viewer.console.print("AllocScreenBuffer() failed\n");
            return Status::failure("AllocScreenBuffer() failed");
        }
    }
    d.scrbuf[0] = 0;
    d.scrbuf[1] = 1;
    d.scrbuf[2] = 2;
    d.last_shown = 0;
    load_palette(viewer.settings, d.palette);
    return Status{};
}

void close_display(Viewer& viewer) {
    DisplayState& d = viewer.display;
    const Console& console = viewer.console;
    console.print("freescreenbuffers ...\n");
    // The first buffer is the screen's own: it is shown again and given two
    // refreshes to reach the display before anything is released.
    if (d.display && d.display->buffer(0)) {
        (void)d.display->show(0, d.palette);
        console.print("changescreenbuffer done\n");
        viewer.host.wait_refresh();
        viewer.host.wait_refresh();
    }
    console.print("done 0\n");
    console.print("done 1\n");
    console.print("done 2\n");
    d.display.reset();
    d.planarbuf1.reset();
    d.planarbuf2.reset();
    d.chunky_a.reset();
    d.chunky_b.reset();
    d.depth.reset();
    viewer.renderer.target = RenderTarget{};
}

Status choose_display(Viewer& viewer) {
    close_display(viewer);
    ViewerVars& v = viewer.settings.vars;
    host::DisplayMode mode{v.mode_id, v.width, v.height};
    // The requester shows the mode and size in use, so Cancel keeps them.
    if (viewer.host.choose_display_mode(mode) != host::Answer::unavailable) {
        v.mode_id = mode.mode_id;
        v.width = mode.width;
        v.height = mode.height;
        viewer.console.print("display parameters: 0x%08x, %d, %d\n", v.mode_id, v.width, v.height);
    }
    return open_display(viewer);
}
