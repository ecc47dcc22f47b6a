/*
 * Brings a viewer on the headless host to the point where it can draw, and gives the fuzz targets
 * a ready scene and a sweep over the drawing code. The FuzzViewer constructor makes the libraries,
 * texture, dots and display; a scene has to be installed after that and before render_all_styles
 * is of use. A set-up step that fails ends the process in require, so the steps after it can rely
 * on its result.
 */
#include "common.h"

#include <cstdlib>
#include <cstring>

#include "app/display.h"
#include "app/libraries.h"
#include "render/background.h"
#include "render/compose.h"
#include "render/dots.h"
#include "scene/lwob.h"
#include "scene/prepare.h"
#include "scene/scene.h"
#include "scene/texture.h"

namespace fuzz {

NullStream::NullStream() : file_(std::fopen("/dev/null", "w")) {
    if (!file_) {
        std::perror("ombix-fuzz: /dev/null");
        std::abort();
    }
}

// No null check is needed, as the constructor aborts when the stream cannot be opened.
NullStream::~NullStream() { std::fclose(file_); }

void require(const Status& status, const char* step) {
    if (!status.failed()) return;
    std::fprintf(stderr, "ombix-fuzz: set-up step %s failed: %s\n", step, status.message().c_str());
    std::abort();
}

void clear_frame_buffers(const RenderTarget& target) {
    std::size_t pixels = static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height);
    std::memset(target.chunkybuf1, 0, pixels);
    std::memset(target.chunkybuf2, 0, pixels);
    // The depth buffer has two bytes for each pixel, hence the larger count.
    std::memset(target.zbuf, 0, pixels * sizeof(uint16_t));
}

FuzzViewer::FuzzViewer(int32_t width, int32_t height) {
    host.fail_requesters();
    std::strcpy(viewer.settings.vars.envmapname, default_envmap_name);
    require(open_libraries(host, viewer.libraries), "open_libraries");

    Renderer& renderer = viewer.renderer;
    renderer.texture.envmapbuf.reset(static_cast<uint8_t*>(std::calloc(envmapsize, 1)));
    if (!renderer.texture.envmapbuf) require(Status::failure("out of memory"), "buffers");
    // The shifted term sets the rows of 256 apart, since i * 7 alone repeats there: i = 0 gives 0,
    // i = 256 gives 1793, stored as 1.
    for (int i = 0; i < envmapsize; ++i) renderer.texture.envmapbuf.get()[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    require(renderer.make_dots(), "make_dots");

    // The size goes in before open_display, which gets it through the viewer; the buffers can be
    // cleared only once the display is open.
    viewer.settings.vars.width = width;
    viewer.settings.vars.height = height;
    require(open_display(viewer), "open_display");
    clear_frame_buffers(viewer.renderer.target);
}

void install_cube(Viewer& viewer) {
    static constexpr float corners[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0},
                                            {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}};
    // All six faces wind the same way seen from outside the cube. Reversing one would make its
    // facing disagree with its neighbours'.
    static constexpr uint16_t faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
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
    SceneData loaded;
    require(install_object(cube, loaded), "install_object");
    require(alloc_work_arrays(loaded), "alloc_work_arrays");
    viewer.renderer.install(loaded);
}

void render_all_styles(Viewer& viewer) {
    const int32_t views[2][2] = {{0, 0}, {37, -91}};
    for (const auto& view : views) {
        viewer.renderer.view.mouse_x = view[0];
        viewer.renderer.view.mouse_y = view[1];
        viewer.renderer.view.auto_angle += 13.7;
        // Flipped once for each view, as is the light's flag, so both settings get drawn and both
        // flags end as they began.
        viewer.renderer.pass_flags.doubleside ^= 1;
        viewer.renderer.light.light_rotating ^= 1;
        for (int32_t style = 0; style < style_count; ++style) {
            for (int32_t background = 0; background < background_count; ++background) {
                viewer.settings.vars.obj_style = style;
                viewer.settings.vars.clear_style = background;
                viewer.settings.vars.dots = 1;
                viewer.renderer.render();
            }
        }
    }
}

}  // namespace fuzz
