// A frame drawn in bands on several threads is bit for bit the frame drawn
// on one: every style, background, dots, facing flags and light rotation, on
// objects with awkward polygons and on frames so small, narrow or flat that
// dots run off their rows and triangles off the frame; and the frame before,
// copied to the screen by the frame's threads, is whole when the frame is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "perf_fixture.h"
#include "render/band_copy.h"
#include "render/compose.h"
#include "render/passes.h"

namespace {

// Polygons of one and two corners (skipped), a fan of many corners, a
// polygon whose first triangle has no area, points that coincide, and a
// corner far out so that triangles reach past the frame.
std::string awkward_object() {
    std::vector<float> xyz = {-1, -1, 0, 1, -1, 0.2f, 0, 1, -0.3f, 0.5f, 0.5f, 1, -0.5f, 0.2f, -1,
                              -1, -1, 0, 3, 0.1f, 0,  0.2f, -0.2f, 0.4f};
    std::vector<std::vector<uint16_t>> polygons = {
        {0}, {1, 2}, {0, 1, 2}, {2, 1, 0}, {0, 5, 1, 3}, {3, 4, 2, 0, 1, 5, 6, 7}, {6, 7, 3}, {0, 0, 0}, {7, 6, 4, 2}};
    std::vector<uint16_t> fan = {7};
    for (int i = 0; i < 40; ++i) fan.push_back(static_cast<uint16_t>(i % 7));
    polygons.push_back(fan);
    return perf::object_bytes(xyz, polygons);
}

// Long thin triangles from the top of the object to its bottom, side by
// side: each reaches every band, more than the bins have room for, so the
// bands fall back to the whole list.
std::string sliver_object() {
    std::vector<float> xyz;
    std::vector<std::vector<uint16_t>> polygons;
    for (int i = 0; i < 60; ++i) {
        const float x = -1.0f + i / 30.0f;
        xyz.insert(xyz.end(), {x, -1.2f, 0.01f * i, x + 0.02f, -1.2f, 0.0f, x + 0.01f, 1.2f, -0.01f * i});
        const uint16_t k = static_cast<uint16_t>(3 * i);
        polygons.push_back({k, static_cast<uint16_t>(k + 2), static_cast<uint16_t>(k + 1)});
        polygons.push_back({k, static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 2)});
    }
    return perf::object_bytes(xyz, polygons);
}

// The faces of a cube as grids of squares: its corners nearest the eye
// project past every edge of the frame, so their dots run off its sides
// (onto the neighbouring rows) and off its top and bottom.
std::string box_object() {
    std::vector<float> xyz;
    std::vector<std::vector<uint16_t>> polygons;
    constexpr int cells = 5;
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const float side = face % 2 ? 1.0f : -1.0f;
        const uint16_t first = static_cast<uint16_t>(xyz.size() / 3);
        for (int i = 0; i <= cells; ++i)
            for (int j = 0; j <= cells; ++j) {
                float p[3];
                p[axis] = side;
                p[(axis + 1) % 3] = -1.0f + 2.0f * i / cells;
                p[(axis + 2) % 3] = -1.0f + 2.0f * j / cells;
                xyz.insert(xyz.end(), {p[0], p[1], p[2]});
            }
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                const auto at = [&](int a, int b) { return static_cast<uint16_t>(first + a * (cells + 1) + b); };
                polygons.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
    }
    return perf::object_bytes(xyz, polygons);
}

void step_view(Viewer& v, int frame) {
    v.renderer.view.auto_angle += 3.0 + frame;
    v.renderer.view.mouse_x += 17 * (frame % 5) - 30;
    v.renderer.view.mouse_y += 11 * (frame % 3) - 10;
}

void set_frame(Viewer& v, int32_t style, int32_t background, int frame) {
    v.settings.vars.obj_style = style;
    v.settings.vars.clear_style = background;
    v.settings.vars.dots = frame % 2;
    v.renderer.pass_flags.doubleside = (frame / 2) % 2;
    v.renderer.pass_flags.flipped = (frame / 3) % 2;
    v.renderer.light.light_rotating = (frame / 5) % 2;
}

TEST(Bands, FramesInBandsAreTheFramesOfOneThread) {
    test::TempDir dir;
    const std::pair<const char*, std::string> objects[] = {{"sphere", perf::sphere_object(14, 20)},
                                                           {"awkward", awkward_object()},
                                                           {"slivers", sliver_object()},
                                                           {"box", box_object()}};
    for (const auto& [name, bytes] : objects) {
        const std::string path = dir.file(std::string(name) + ".lwo");
        test::write_file(path, bytes);
        for (auto [width, height] :
             {std::pair{97, 61}, std::pair{16, 16}, std::pair{320, 256}, std::pair{21, 400}, std::pair{500, 27}}) {
            // The last without the room for the dots' bins: each band then
            // places every dot itself.
            for (auto [threads, dot_bins] : {std::pair{2, true}, std::pair{3, true}, std::pair{7, true},
                                             std::pair{64, true}, std::pair{7, false}}) {
                perf::LoadedViewer one(path, width, height, 1);
                perf::LoadedViewer many(path, width, height, threads);
                ASSERT_TRUE(one.ready && many.ready) << one.failure << many.failure;
                if (!dot_bins) many.viewer().renderer.dot_list.release();
                const std::size_t pixels = static_cast<std::size_t>(width) * height;
                // The frame before, copied to a screen by each frame's threads.
                std::vector<uint8_t> screen(pixels + 64);
                int frame = 0;
                for (int32_t style = 0; style < style_count; ++style) {
                    for (int32_t background = 0; background < 4; ++background, ++frame) {
                        for (Viewer* v : {&one.viewer(), &many.viewer()}) {
                            set_frame(*v, style, background, frame);
                            std::fill(screen.begin(), screen.end(), uint8_t{0xA5});
                            FrameCopy copy(screen.data(), v->renderer.target.chunkybuf2, pixels);
                            RenderContext context = v->renderer.context(&copy);
                            render_frame(context);
                            ASSERT_EQ(std::memcmp(screen.data(), v->renderer.target.chunkybuf2, pixels), 0)
                                << "the frame before, copied beside style " << style << ", frame " << frame;
                            ASSERT_EQ(std::count(screen.begin() + pixels, screen.end(), 0xA5), 64);
                        }
                        const RenderTarget& a = one.viewer().renderer.target;
                        const RenderTarget& b = many.viewer().renderer.target;
                        ASSERT_EQ(std::memcmp(a.chunkybuf1, b.chunkybuf1, pixels), 0)
                            << name << " " << width << "x" << height << ", " << threads << " threads"
                            << (dot_bins ? "" : " without the dots' bins") << ", style " << style
                            << ", background " << background << ", frame " << frame;
                        ASSERT_EQ(std::memcmp(a.zbuf, b.zbuf, pixels * 2), 0)
                            << name << " depth, style " << style << ", frame " << frame;
                        for (Viewer* v : {&one.viewer(), &many.viewer()}) {
                            std::swap(v->renderer.target.chunkybuf1, v->renderer.target.chunkybuf2);
                            step_view(*v, frame);
                        }
                    }
                }
            }
        }
    }
}

// The passes called on their own (as the tests of the passes do) walk the
// polygon stream and fill the intensity cache as they go: the same pixels
// as a frame whose vertex work was done up front and whose triangles were
// listed in parts.
TEST(Bands, APassOnItsOwnDrawsWhatTheFrameDraws) {
    test::TempDir dir;
    const std::string path = dir.file("sphere.lwo");
    test::write_file(path, perf::sphere_object(10, 16));
    perf::LoadedViewer composed(path, 200, 150, 4);
    perf::LoadedViewer alone(path, 200, 150, 1);
    ASSERT_TRUE(composed.ready && alone.ready);
    for (int32_t style = 1; style <= 5; ++style) {
        Viewer& c = composed.viewer();
        Viewer& a = alone.viewer();
        c.settings.vars.obj_style = a.settings.vars.obj_style = style;
        c.renderer.view.auto_angle = a.renderer.view.auto_angle = 40.0 * style;
        RenderContext frame = c.renderer.context();
        render_frame(frame);

        // The same frame by hand: clear, project, and the pass itself.
        std::memset(a.renderer.target.chunkybuf1, 0, 200 * 150);
        std::memset(a.renderer.target.zbuf, 0, 200 * 150 * 2);
        rotate_project_points(a.renderer.view, a.renderer.scene, 200, 150);
        rotate_normals(a.renderer.view, a.renderer.scene);
        reset_fis(a.renderer.scene);
        RenderContext own = a.renderer.context();
        void (*const passes[])(RenderContext&) = {nullptr, draw_envmap, draw_texturemap, draw_lightsourced,
                                                  draw_phong, draw_zlight};
        passes[style](own);
        EXPECT_EQ(std::memcmp(c.renderer.target.chunkybuf1, a.renderer.target.chunkybuf1, 200 * 150), 0) << "style " << style;
    }
}

}  // namespace
