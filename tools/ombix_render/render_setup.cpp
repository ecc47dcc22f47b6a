/*
 * Carries parsed options into the viewer's settings and view, and clears the frame buffers.
 * Options left unset keep the value the viewer already has.
 */
#include "render_setup.h"

#include <cstring>

#include "app/viewer.h"

void apply_render_options(const RenderOptions& o, Viewer& viewer) {
    ViewerVars& v = viewer.settings.vars;
    if (o.style) v.obj_style = *o.style;
    if (o.background) v.clear_style = *o.background;
    if (o.dots) v.dots = 1;
    if (o.width) v.width = *o.width;
    if (o.height) v.height = *o.height;
    if (o.rotate) v.rotate_speed = *o.rotate;
    if (o.texture) {
        // The option parser keeps the name shorter than the buffer.
        std::memset(v.envmapname, 0, envmapname_size);
        // The zeros written first end the copied name and remove what a longer earlier name left
        // behind.
        std::memcpy(v.envmapname, o.texture->data(), o.texture->size());
    }
    if (o.gamma[0]) v.gamma_r = *o.gamma[0];
    if (o.gamma[1]) v.gamma_g = *o.gamma[1];
    if (o.gamma[2]) v.gamma_b = *o.gamma[2];
    viewer.import_settings = o.import;
}

void add_render_mouse(const RenderOptions& o, Viewer& viewer) {
    ViewAngles& a = viewer.renderer.view;
    // Added as unsigned because signed overflow is undefined; 2147483647 plus 1 becomes
    // -2147483648.
    a.mouse_x = static_cast<int32_t>(static_cast<uint32_t>(a.mouse_x) + static_cast<uint32_t>(o.mouse_dx));
    a.mouse_y = static_cast<int32_t>(static_cast<uint32_t>(a.mouse_y) + static_cast<uint32_t>(o.mouse_dy));
}

void zero_frame_buffers(const RenderTarget& t) {
    // Widened before multiplying, so the product is not limited to 32 bits where size_t is larger.
    std::size_t pixels = static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height);
    std::memset(t.chunkybuf1, 0, pixels);
    std::memset(t.chunkybuf2, 0, pixels);
    std::memset(t.zbuf, 0, pixels * sizeof(uint16_t));
}
