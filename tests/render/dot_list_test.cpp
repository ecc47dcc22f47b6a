// The dots' bins: a frame's dots set up once and drawn band by band give the
// bytes splat_dot gives for the whole frame, whatever the bands and parts,
// the order they are made and drawn in, dots off every edge of the frame,
// dots too large for the bins' room and dots that draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "render/dot_list.h"
#include "render/render_fixture.h"

namespace {

using rtest::Frame;

class DotListTest : public rtest::RenderTest {
protected:
    void SetUp() override { install_dots(); }
};

// Projected points as the vertex dots take them (x, y - 1, depth value for
// the size): count centres up to a fifth of the frame past each edge, half-sizes
// from the depth values z_low .. z_high; then points that draw nothing or
// lie far off, and with huge, two dots larger than the frame (whose rows
// wrap through it many times over).
std::vector<Float3> scattered_points(int32_t width, int32_t height, int count, float z_low, float z_high,
                                     bool huge, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(-0.2f * width, 1.2f * width), y(-0.2f * height, 1.2f * height),
        z(z_low, z_high);
    std::vector<Float3> points;
    for (int i = 0; i < count; ++i) points.push_back(Float3{x(random), y(random), z(random)});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Float3 odd[] = {{10, 10, -100},   {10, 10, nan},     {nan, 10, 100}, {10, inf, 100},
                          {1e10f, 10, 100}, {10, -1e10f, 100}, {10, 10, 2e5f}, {0, 0, 150000}};
    for (int i = 0; i < (huge ? 8 : 6); ++i) points.insert(points.begin() + count / 8 * i, odd[i]);
    return points;
}

TEST_F(DotListTest, BandsDrawWhatTheWholeFrameDraws) {
    struct Case {
        int32_t width, height, bands, parts, dots;
        float z_low, z_high;  // half-sizes 1 + z / 100
        bool huge;
    };
    // Small dots, whose bins have room, and large ones that reach many
    // bands each, more than the room: their parts are tested dot by dot.
    const Case cases[] = {
        {97, 61, 6, 2, 300, -50, 300, false},     {97, 61, 6, 7, 40, 1000, 2000, false},
        {21, 400, 48, 64, 600, -50, 300, false},  {21, 400, 48, 3, 60, 1000, 2000, false},
        {500, 27, 2, 5, 700, -50, 300, false},    {320, 256, 30, 15, 3000, -50, 300, false},
        {320, 256, 30, 2, 300, 1000, 3000, false}, {320, 256, 2, 1, 3000, -50, 300, false},
        {97, 61, 6, 3, 300, -50, 300, true},      {320, 256, 30, 15, 3000, -50, 300, true},
    };
    // Dim enough that the frame-sized dots do not saturate every pixel, so
    // that a dot left out shows; where many overlap they still saturate.
    vars.dot_lum = 6000;
    const int32_t lum = dot_luminance(vars);
    uint32_t seed = 1;
    for (const Case& c : cases) {
        const std::vector<Float3> points = scattered_points(c.width, c.height, c.dots, c.z_low, c.z_high, c.huge, seed++);
        const int32_t count = static_cast<int32_t>(points.size());
        Frame whole(c.width, c.height), banded(c.width, c.height);
        for (const Float3& p : points) {
            const PlacedDot dot = vertex_dot(p);
            splat_dot(whole.target(), dots.dot_sprite, lum, dot.x, dot.y, dot.r);
        }

        DotList list;
        ASSERT_TRUE(list.reserve(count));
        list.begin_frame(count, c.parts, DrawBands{c.height, c.bands}, c.width, dots.dot_sprite, lum);
        for (int32_t part = c.parts - 1; part >= 0; --part) list.list_vertex_dots(points.data(), part);
        for (int32_t band = c.bands - 1; band >= 0; --band) list.draw(banded.target(), band);

        const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                                  std::to_string(c.bands) + " bands, " + std::to_string(c.parts) + " parts, z " +
                                  std::to_string(c.z_low) + (c.huge ? ", huge dots" : "");
        const std::vector<uint8_t> expected = whole.pixels();
        const int64_t lit = whole.lit_pixels();
        EXPECT_GT(lit, c.width * c.height / 4) << where;
        if (!c.huge) {
            EXPECT_LT(std::count(expected.begin(), expected.end(), 255), lit / 2) << where;
        }
        EXPECT_EQ(banded.pixels(), expected) << where;
        EXPECT_TRUE(banded.guards_intact()) << where;
    }
}

// A frame's dots add the sprite lit once for the luminance (saturating
// above 255) or, for a negative luminance, whose additions wrap, multiplied
// pixel by pixel: through the list and through a band's own loop, every
// luminance draws what splat_dot draws.
TEST_F(DotListTest, EveryLuminanceDrawsAsSplatDot) {
    const int32_t width = 160, height = 120;
    const std::vector<Float3> points = scattered_points(width, height, 400, -50, 300, false, 99);
    const int32_t count = static_cast<int32_t>(points.size());
    install_scene(rtest::SceneSetup{points, {}, {}, {}});
    for (const int32_t lum : {-3000, -2000000000, 0, 6000, 131072, 2000000000}) {
        vars.dot_lum = lum;
        vars.dot_lum_blur = lum;
        ASSERT_EQ(dot_luminance(vars), lum);
        Frame whole(width, height), listed(width, height), looped(width, height);
        for (const Float3& p : points) {
            const PlacedDot dot = vertex_dot(p);
            splat_dot(whole.target(), dots.dot_sprite, lum, dot.x, dot.y, dot.r);
        }
        DotList list;
        ASSERT_TRUE(list.reserve(count));
        list.begin_frame(count, 3, DrawBands{height, 7}, width, dots.dot_sprite, lum);
        for (int32_t part = 0; part < 3; ++part) list.list_vertex_dots(points.data(), part);
        for (int32_t band = 0; band < 7; ++band) list.draw(listed.target(), band);
        RenderContext frame = context(looped);
        draw_vertex_dots(frame);

        EXPECT_EQ(whole.lit_pixels() > 0, lum != 0) << "lum " << lum;
        EXPECT_EQ(listed.pixels(), whole.pixels()) << "lum " << lum;
        EXPECT_EQ(looped.pixels(), whole.pixels()) << "lum " << lum;
    }
}

}  // namespace
