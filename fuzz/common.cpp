#include "common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "core/frame_loop.h"
#include "core/libraries.h"
#include "core/startup.h"
#include "core/vars.h"
#include "display/display.h"
#include "display/platform/headless.h"
#include "render/dots.h"
#include "render/passes.h"
#include "scene/lwob.h"
#include "scene/prepare.h"
#include "scene/rotate.h"
#include "scene/scene.h"
#include "scene/texture.h"

namespace fuzz {

void init_viewer(int32_t width, int32_t height) {
    set_console(std::fopen("/dev/null", "w"));
    headless::reset();
    headless::fail_requesters();
    reset_all_subsystems();
    std::strcpy(viewer_vars.envmapname, default_envmap_name);
    open_libraries();
    envmapbuf = static_cast<uint8_t*>(std::calloc(envmapsize, 1));
    for (int i = 0; i < envmapsize; ++i) envmapbuf[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    dot_sprite = static_cast<uint8_t*>(std::malloc(dot_sprite_bytes));
    viewer_vars.width = width;
    viewer_vars.height = height;
    open_display();
}

void install_cube() {
    static const float corners[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0},
                                        {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}};
    static const uint16_t faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                                         {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    LwobObject cube;
    for (const auto& c : corners) cube.points.push_back({c[0], c[1], c[2]});
    for (const auto& f : faces) {
        cube.polys.push_back(4);
        cube.polys.insert(cube.polys.end(), f, f + 4);
        cube.polys.push_back(1);
    }
    cube.pntssize = static_cast<int32_t>(cube.points.size() * 12);
    cube.polssize = static_cast<int32_t>(cube.polys.size() * 2);
    free_scene();
    install_object(cube);
    alloc_work_arrays();
    prepare_object();
}

void render_all_styles() {
    const int32_t views[2][2] = {{0, 0}, {37, -91}};
    for (const auto& view : views) {
        view_angles.mouse_x = view[0];
        view_angles.mouse_y = view[1];
        view_angles.auto_angle += 13.7;
        pass_flags.doubleside ^= 1;
        light_state.light_rotating ^= 1;
        for (int32_t style = 0; style <= 6; ++style) {
            for (int32_t background = 0; background <= 3; ++background) {
                viewer_vars.obj_style = style;
                viewer_vars.clear_style = background;
                viewer_vars.dots = 1;
                render_frame();
            }
        }
    }
}

}  // namespace fuzz
