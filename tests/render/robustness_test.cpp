// Nothing the renderer draws lands outside its buffers: real objects in every
// style and background, and triangles and dots that no object produces.
#include <gtest/gtest.h>

#include <cstdio>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "render/compose.h"
#include "render/context.h"
#include "render/dots.h"
#include "render/passes.h"
#include "render/raster.h"
#include "render/render_fixture.h"
#include "scene/lwob.h"
#include "scene/prepare.h"
#include "scene/scene.h"
#include "scene/texture.h"
#include "support/test_support.h"

namespace {

using rtest::Frame;
using rtest::RenderTest;

// A folder that cannot be opened gives an empty list, which the caller has to judge. The sort is
// needed because readdir promises no order, and the test should visit the objects in the same
// order on each run.
std::vector<std::string> lwo_files(const std::string& folder) {
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lwo") == 0) files.push_back(folder + "/" + name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Rows that the fillers and the dots never write.
::testing::AssertionResult edge_rows_untouched(const Frame& frame, uint8_t value) {
    // The rows skipped are 6 to height - 6. For a frame 48 high that leaves rows 0 to 5 and 43 to
    // 47 to check, both for the pixel value and for a depth still at 0.
    for (int32_t y = 0; y < frame.height(); ++y) {
        if (y >= 6 && y <= frame.height() - 6) continue;
        for (int32_t x = 0; x < frame.width(); ++x)
            if (frame.pixel(x, y) != value || frame.depth(x, y) != 0)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " written";
    }
    return ::testing::AssertionSuccess();
}

// Loads the object as start-up does, with a texture and the dot tables.
void load(rtest::RenderState& state, const std::string& path) {
    // A failed ASSERT returns from this function only, so the caller has to ask HasFatalFailure
    // before it uses the state. The scene is filled directly and not through install_scene, so no
    // fan table is built and the passes walk the polygon stream.
    const Status loaded = load_object(path.c_str(), state.scene);
    ASSERT_FALSE(loaded.failed()) << path << ": " << loaded.message() << loaded.detail();
    const Status arrays = alloc_work_arrays(state.scene);
    ASSERT_FALSE(arrays.failed()) << arrays.message();
    state.install_texture([](int32_t i) { return static_cast<uint8_t>(i ^ (i >> 8)); });
    state.install_dots();
    prepare_object(state.scene);
}

// Several frames of one style and background, turning the object and
// swapping the chunky buffers as the frame loop does.
void render_frames(rtest::RenderState& state, Frame& frame, int32_t style, int32_t clear_style, int frames) {
    state.vars.obj_style = style;
    state.vars.clear_style = clear_style;
    RenderContext context = state.context(frame);
    // The angles are not reset between calls, so each combination of settings continues from where
    // the last one stopped. Three frames add 111 to mouse_x, take 69 from mouse_y and add 150 to
    // auto_angle. Three swaps also leave the two chunky buffers exchanged for the next call.
    for (int i = 0; i < frames; ++i) {
        render_frame(context);
        state.view.mouse_x += 37;
        state.view.mouse_y -= 23;
        state.view.auto_angle += 50.0;
        frame.swap_chunky();
    }
}

TEST(RealObjects, EveryStyleAndBackground) {
    // The shipped samples always; the shared real objects when they are there.
    std::vector<std::string> files = lwo_files(test::source_dir() + "/data/objects");
    // Without this an empty folder would let the loops below run zero times and the test pass
    // having drawn nothing.
    ASSERT_FALSE(files.empty()) << "no samples in data/objects";
    const std::string shared = test::shared_testdata("lwob");
    if (shared.empty()) std::printf("../shared/testdata/lwob is absent: rendering the samples only\n");
    else for (const std::string& object : lwo_files(shared)) files.push_back(object);

    for (const std::string& path : files) {
        // The bytes are parsed on their own first, so that a bad file is reported with the
        // parser's message before any rendering. The result is not drawn; load reads the path
        // again for each frame size.
        const std::string bytes = test::read_file(path);
        LwobObject parsed;
        const Status result = parse_lwob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), parsed);
        ASSERT_FALSE(result.failed()) << path << ": " << result.message();

        // The smallest size leaves little to draw: 16 rows have only rows 6 to 10 between the
        // untouched edges, and the width of 17 is odd.
        for (auto [w, h] : {std::pair{320, 256}, std::pair{64, 40}, std::pair{17, 16}}) {
            // State and frame are new for each size, so neither angles nor buffer contents carry
            // over from the size before.
            rtest::RenderState state;
            Frame frame(w, h);
            load(state, path);
            if (::testing::Test::HasFatalFailure()) return;
            // Seven styles, five backgrounds and three side settings at three frames each make 315
            // frames per object and size.
            for (int32_t style = 0; style <= 6; ++style) {
                for (int32_t clear_style = 0; clear_style <= 4; ++clear_style) {
                    for (int32_t sides = 0; sides < 3; ++sides) {
                        // sides 0 leaves both flags off, 1 sets flipped alone and 2 sets
                        // doubleside alone.
                        state.flags.doubleside = sides == 2;
                        state.flags.flipped = sides == 1;
                        // The parity of the sum alternates the dots, so each style and each
                        // background is drawn both with and without them, with no further loop.
                        state.vars.dots = (style + clear_style + sides) % 2;
                        state.light.light_rotating = sides == 1;
                        render_frames(state, frame, style, clear_style, 3);
                        ASSERT_TRUE(frame.guards_intact())
                            << path << " " << w << "x" << h << " style " << style << " background "
                            << clear_style << " sides " << sides;
                    }
                }
            }
            // Each style shows something of the object on a cleared frame.
            if (w == 320) {
                // Only the 320 x 256 frame is large enough for a fixed count of lit pixels to be a
                // fair demand. The test does not clear the frame here, so composing must itself
                // leave rows 0 to 5 and 251 to 255 at zero, whatever the last background put
                // there.
                for (int32_t style = 0; style <= 6; ++style) {
                    state.flags = PassFlags{1, 0};
                    state.vars.clear_style = 0;
                    RenderContext context = state.context(frame);
                    render_styles[style].compose(context);
                    EXPECT_GT(frame.lit_pixels(), 20) << path << " style " << style;
                    EXPECT_TRUE(edge_rows_untouched(frame, 0)) << path << " style " << style;
                }
            }
        }
    }
}

// Triangles with far-off, non-finite and degenerate corners, in every filler.
TEST_F(RenderTest, HostileTriangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Still finite, but close to the largest float of about 3.4e38, so a difference such as big -
    // -big overflows to infinity inside the filler's own arithmetic.
    const float big = 3e38f;
    // Each corner is x, y and depth. The rows and columns are chosen for the 64 x 48 frame made
    // below, whose drawn rows are 6 to 42.
    const RasterVertex cases[][3] = {
        {{-1e9f, -1e9f, 100}, {1e9f, 50, 100}, {20, 1e9f, 100}},
        {{-big, -big, 100}, {big, 20, 100}, {0, big, 100}},
        {{nan, 20, 100}, {50, 30, 100}, {10, 40, 100}},
        {{20, nan, 100}, {50, 30, 100}, {10, 40, 100}},
        {{20, 10, 100}, {50, 30, 100}, {10, nan, 100}},
        {{20, 10, nan}, {50, 30, 100}, {10, 40, 100}},
        {{inf, 10, 100}, {-inf, 30, 100}, {10, 40, 100}},
        {{20, -inf, 100}, {50, inf, 100}, {10, 40, 100}},
        {{-5000, 20, 100}, {5000, 20.001f, 100}, {0, 20.002f, 100}},  // a sliver across the frame
        {{30, 7, 100}, {30.0001f, 40, 100}, {30, 41, 100}},           // a vertical sliver
        {{0, 0, 100}, {1e-30f, 40, 100}, {-1e-30f, 41, 100}},
        {{-100, 25, 1e30f}, {200, 25.0001f, -1e30f}, {60, 25.5f, 100}},
        {{-70, 10, 100}, {-40, 30, 200}, {-60, 40, 150}},  // wholly left of the frame
        {{100, 10, 100}, {140, 30, 200}, {120, 40, 150}},  // wholly right of the frame
        {{10, -50, 100}, {60, -20, 200}, {30, -10, 150}},   // wholly above
        {{10, 50, 100}, {60, 90, 200}, {30, 70, 150}},      // wholly below
        {{-3000, 10, 300}, {3000, 12, 300}, {0, 42, 300}},  // depth beyond 255
        {{2, 8, -100}, {60, 9, -50}, {30, 40, -20}},        // negative depth
        {{10, 30, 100}, {5000, 40, 100}, {10, 42.5f, 100}}, // far right on the last rows
        {{-5000, 6, 100}, {30, 6.5f, 100}, {30, 20, 100}},  // far left on the first rows
    };
    // Setting the lowest bit keeps each texel non-zero, so a textured write into an edge row
    // cannot pass for the untouched value 0.
    install_texture([](int32_t i) { return static_cast<uint8_t>(i | 1); });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        for (int filler = 0; filler < 4; ++filler) {
            Frame frame(64, 48);
            std::fill(frame.zbuf(), frame.zbuf() + 64 * 48, 0);
            // The values after the corners are hostile too, so even an ordinary triangle brings
            // NaN and infinity into the interpolation. DepthTriangle has corners alone.
            RasterTriangle t{{c[0], c[1], c[2]}, {nan, 1e30f, -1e30f}, {1e30f, -inf, 5}, {nan, 3, -1e20f}};
            DepthTriangle d{{c[0], c[1], c[2]}};
            switch (filler) {
            case 0: fill_depthlit(frame.target(), d); break;
            case 1: fill_flat(frame.target(), t); break;
            case 2: fill_gouraud(frame.target(), t); break;
            default: fill_textured(frame.target(), t, texture.data()); break;
            }
            // The guards catch writes outside the buffers, while the edge rows catch writes that
            // stay inside them but miss the drawn rows. A fresh frame per filler ties a failure to
            // one case and one filler.
            ASSERT_TRUE(frame.guards_intact()) << "case " << i << " filler " << filler;
            ASSERT_TRUE(edge_rows_untouched(frame, 0)) << "case " << i << " filler " << filler;
        }
    }
}

// The passes over a scene whose projected points and normals are hostile.
TEST_F(RenderTest, HostileSceneGeometry) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    rtest::SceneSetup setup;
    // Vertex 3 is NaN throughout, vertices 5 and 6 have depth 0 and lie on almost the same row,
    // and vertex 7 has a huge depth.
    setup.points3 = {{-1e9f, 20, 100}, {1e9f, 30, 100}, {30, 1e9f, 100}, {nan, nan, nan},
                    {inf, -inf, 100},  {20, 20, 0},     {40, 20.00001f, 0}, {30, 40, 1e30f}};
    // Lengths fail in both directions here: 1e30 squared overflows a float to infinity, and 1e-30
    // squared underflows to 0, as if the normal had no length.
    setup.normals3 = {{0, 0, 0}, {nan, 1, 1}, {inf, inf, inf}, {1e30f, 1e30f, 1e30f},
                     {0, 0, 123}, {0, 0, 0}, {-5, -5, -5}, {1e-30f, 0, 0}};
    // Set explicitly, because install_scene would put points3 in place of an empty points2.
    setup.points2 = setup.normals3;
    // {2, 2, 2} names one vertex three times and has no area. The last polygon uses all eight
    // vertices and fans into six triangles.
    setup.polygons = {{0, 1, 2}, {3, 4, 5, 6}, {5, 6, 7}, {7, 0, 3, 4, 1}, {2, 2, 2}, {0, 1, 2, 3, 4, 5, 6, 7}};
    install_texture([](int32_t i) { return static_cast<uint8_t>(i | 1); });
    install_dots();
    // The passes are called directly, so each one meets the hostile arrays without a whole frame
    // being composed around it.
    void (*passes[])(RenderContext&) = {draw_envmap, draw_texturemap, draw_lightsourced,
                                        draw_phong,  draw_zlight,     draw_vertex_dots};
    for (int32_t sides = 0; sides < 3; ++sides) {
        for (auto pass : passes) {
            Frame frame(64, 48);
            // Installed again for each pass, so that none starts from arrays an earlier pass may
            // have changed. It has to come before the context, which picks up the fan table built
            // here.
            install_scene(setup);
            flags.doubleside = sides == 2;
            flags.flipped = sides == 1;
            // this-> is required: the new variable hides the member function of the same name from
            // its own initializer.
            RenderContext context = this->context(frame);
            pass(context);
            ASSERT_TRUE(frame.guards_intact()) << "sides " << sides;
        }
    }
}

}  // namespace
