#include "render/compose.h"

#include "core/vars.h"
#include "render/dots.h"
#include "render/passes.h"
#include "render/target.h"
#include "scene/rotate.h"

namespace {

// A 32-bit word that may live in any buffer (the depth buffer is 16-bit).
using block_word = uint32_t __attribute__((may_alias));

// Clamps at 0 without a branch: a negative v has all bits set in v >> 31.
inline int32_t clamp_low(int32_t v) { return v & ~(v >> 31); }

// The blur proper, on addresses already advanced by two rows: rows 0 to
// height - 5 relative to them, neighbours taken by address (the left neighbour
// of column 0 is the last byte of the row above, the right neighbour of the
// last column the first byte of the row below).
void blur_rows(const uint8_t* __restrict src, uint8_t* __restrict dst) {
    const int32_t width = render_target.width;
    const int32_t height = render_target.height;
    if (height <= 4) return;
    const int64_t count = static_cast<int64_t>(height - 4) * width;
    for (int64_t k = 0; k < count; ++k) {
        const int32_t s = src[k - 1] + src[k + 1] + src[k - width] + src[k + width];
        dst[k] = static_cast<uint8_t>(clamp_low((s >> 2) - (s >> 6) - 1));
    }
}

}  // namespace

const StyleHandler style_handlers[7] = {
    style_effect, style_envmap, style_texturemap, style_lightsourced,
    style_fake_phong, style_zlight, style_dots,
};

void style_effect() {
    clear_background();
    draw_dot_effect();
}

void style_envmap() {
    clear_background();
    clear_zbuf();
    rotate_project_points();
    rotate_normals();
    draw_envmap();
    if (viewer_vars.dots) draw_vertex_dots();
}

void style_texturemap() {
    clear_background();
    clear_zbuf();
    rotate_project_points();
    draw_texturemap();
    if (viewer_vars.dots) draw_vertex_dots();
}

void style_lightsourced() {
    clear_background();
    clear_zbuf();
    if (light_state.light_rotating) {
        rotate_light();
    } else {
        rotate_project_points();
    }
    draw_lightsourced();
    if (viewer_vars.dots) draw_vertex_dots();
}

void style_fake_phong() {
    clear_background();
    clear_zbuf();
    if (light_state.light_rotating) {
        rotate_light();
    } else {
        rotate_project_points();
        rotate_normals();
    }
    reset_fis();
    draw_phong();
    if (viewer_vars.dots) draw_vertex_dots();
}

void style_zlight() {
    clear_background();
    clear_zbuf();
    rotate_project_points();
    draw_zlight();
    if (viewer_vars.dots) draw_vertex_dots();
}

void style_dots() {
    clear_background();
    rotate_project_points();
    draw_vertex_dots();
}

void clear_background() {
    RenderTarget& target = render_target;
    switch (viewer_vars.clear_style) {
    case 0:
        clear_blocks(target.chunkybuf1, target.width * target.height);
        break;
    case 1:
        fade_frame(target.chunkybuf2, target.chunkybuf1);
        break;
    case 2:
        blur_frame(target.chunkybuf2, target.chunkybuf1);
        break;
    case 3:
        // The rising blur: source one row later, destination one row earlier,
        // so destination row d gets the blur centred on source row d + 2.
        // Passed already advanced by the two rows blur_frame skips, so that no
        // address before the destination buffer is ever formed.
        if (target.height > 4) {
            blur_rows(target.chunkybuf2 + 3 * static_cast<int64_t>(target.width),
                      target.chunkybuf1 + target.width);
        }
        break;
    default:
        // Any other value (an edited vars file): no background step.
        break;
    }
}

void clear_zbuf() {
    clear_blocks(render_target.zbuf, render_target.width * render_target.height * 2);
}

void clear_blocks(void* buffer, int32_t length) {
    const int32_t blocks = length >> 4;
    block_word* word = static_cast<block_word*>(buffer);
    for (int32_t i = 0; i < blocks; ++i) {
        word[0] = 0;
        word[1] = 0;
        word[2] = 0;
        word[3] = 0;
        word += 4;
    }
}

void fade_frame(const uint8_t* source, uint8_t* destination) {
    const int32_t width = render_target.width;
    const int32_t height = render_target.height;
    if (height <= 1) return;
    const uint8_t* __restrict src = source;
    uint8_t* __restrict dst = destination;
    const int64_t count = static_cast<int64_t>(height - 1) * width;
    for (int64_t k = 0; k < count; ++k) {
        const int32_t p = src[k];
        dst[k] = static_cast<uint8_t>(clamp_low(p - (p >> 4) - 1));
    }
}

void blur_frame(const uint8_t* source, uint8_t* destination) {
    const int64_t two_rows = 2 * static_cast<int64_t>(render_target.width);
    if (render_target.height <= 4) return;
    blur_rows(source + two_rows, destination + two_rows);
}
