// The dot sprite, the sine table, splat_dot, the vertex dots and the effect.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/cpu_features.h"

#include "render/context.h"
#include "render/dots.h"
#include "render/render_fixture.h"

namespace {

using rtest::Frame;

class DotsTest : public rtest::RenderTest {
protected:
    void SetUp() override { install_dots(); }
    uint8_t sprite_byte(int row, int column) const { return dots.dot_sprite[row * dot_sprite_side + column]; }
    // One dot with the luminance the settings give.
    void splat(Frame& frame, double x, double y, double r) {
        splat_dot(frame.target(), dots.dot_sprite, dot_luminance(vars), x, y, r);
    }
    void run(void (*draw)(RenderContext&), Frame& frame) {
        RenderContext context = this->context(frame);
        draw(context);
    }
};

TEST_F(DotsTest, SpriteBytes) {
    EXPECT_EQ(sprite_byte(31, 31), 255);
    EXPECT_EQ(sprite_byte(31, 32), 246);
    EXPECT_EQ(sprite_byte(0, 0), 0);
    EXPECT_EQ(sprite_byte(31, 62), 0);
    // Along a row from the centre: distances 1, 2, 10 and 30.
    EXPECT_EQ(sprite_byte(31, 32), 246);
    EXPECT_EQ(sprite_byte(31, 33), 238);
    EXPECT_EQ(sprite_byte(31, 41), 172);
    EXPECT_EQ(sprite_byte(31, 61), 8);
    EXPECT_EQ(sprite_byte(31, 1), 8);
    int nonzero = 0;
    for (int i = 0; i < dot_sprite_bytes; ++i) nonzero += dots.dot_sprite[i] != 0;
    EXPECT_EQ(nonzero, 2989);
    for (int k = 0; k < dot_sprite_side; ++k) {
        EXPECT_EQ(sprite_byte(0, k), 0);
        EXPECT_EQ(sprite_byte(63, k), 0);
        EXPECT_EQ(sprite_byte(k, 0), 0);
        EXPECT_EQ(sprite_byte(k, 63), 0);
    }
}

TEST_F(DotsTest, SineTable) {
    EXPECT_EQ(dots.sine_table[0], 0.0f);
    EXPECT_EQ(dots.sine_table[1024], 1.0f);
    EXPECT_EQ(dots.sine_table[512], static_cast<float>(std::sin(0.125 * 6.283185307179586)));
    for (int i = 0; i < 5120; i += 37)
        EXPECT_NEAR(dots.sine_table[i + 1024], std::cos(i * 6.283185307179586 / 4096), 1e-6) << i;
    EXPECT_NEAR(dots.sine_table[6143], std::sin(6143 * 6.283185307179586 / 4096), 1e-7);
}

// The two worked examples on a black 320 x 256 frame with dot_lum 25600.
TEST_F(DotsTest, SplatExamples) {
    Frame frame(320, 256);
    splat(frame, 100.0, 50.0, 2.0);
    const uint8_t block[3][3] = {{31, 51, 26}, {51, 94, 44}, {26, 44, 22}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(frame.pixel(98 + c, 48 + r), block[r][c]) << r << "," << c;
    EXPECT_EQ(frame.lit_pixels(), 9);

    frame.clear();
    splat(frame, 100.5, 50.0, 2.0);
    const uint8_t row49[4] = {25, 76, 70, 19};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(frame.pixel(98 + c, 49), row49[c]) << c;
    for (int y = 48; y <= 50; ++y) EXPECT_EQ(frame.pixel(102, y), 0);
    for (int x = 98; x <= 101; ++x) EXPECT_NE(frame.pixel(x, 48), 0);
    EXPECT_EQ(frame.lit_pixels(), 12);
    EXPECT_TRUE(frame.guards_intact());
}

// With r = 32 one sprite pixel covers one frame pixel, so pixel (x0 + 30,
// y0 + 30) gets the centre byte 255.
TEST_F(DotsTest, SaturatingAdd) {
    struct Case {
        int32_t clear_style;
        uint8_t expected;
    };
    for (const Case& c : {Case{0, 255}, Case{1, 209}, Case{3, 209}}) {
        Frame frame(320, 256);
        std::memset(frame.chunky1(), 200, 320 * 256);
        vars.clear_style = c.clear_style;
        splat(frame, 132.0, 132.0, 32.0);
        EXPECT_EQ(frame.pixel(130, 130), c.expected) << "clear style " << c.clear_style;
        EXPECT_EQ(frame.pixel(99, 130), 200) << "left of the dot";
    }
    // The largest brightness the keys allow adds up to 510 and still saturates.
    Frame frame(320, 256);
    vars.clear_style = 0;
    vars.dot_lum = 131072;
    splat(frame, 132.0, 132.0, 32.0);
    EXPECT_EQ(frame.pixel(130, 130), 255);
}

TEST_F(DotsTest, RowsNearTheEdges) {
    const int32_t h = 64;
    struct Case {
        double centre_row;
        std::vector<int32_t> rows;
    };
    const Case cases[] = {{3.0, {}}, {7.0, {6, 7}}, {h - 4.0, {h - 6}}, {30.0, {28, 29, 30}}};
    for (const Case& c : cases) {
        Frame frame(100, h);
        splat(frame, 50.0, c.centre_row, 2.0);
        std::vector<int32_t> lit_rows;
        for (int32_t y = 0; y < h; ++y) {
            bool lit = false;
            for (int32_t x = 0; x < 100; ++x) lit |= frame.pixel(x, y) != 0;
            if (lit) lit_rows.push_back(y);
        }
        EXPECT_EQ(lit_rows, c.rows) << "centre row " << c.centre_row;
    }
}

// Columns past the left edge continue at the end of the row above, past the
// right edge at the start of the row below.
TEST_F(DotsTest, ColumnsWrapWithinTheBuffer) {
    Frame frame(64, 48);
    splat(frame, 0.0, 20.0, 2.0);  // columns -2, -1, 0 of rows 18 to 20
    EXPECT_EQ(frame.pixel(62, 17), 31);
    EXPECT_EQ(frame.pixel(63, 17), 51);
    EXPECT_EQ(frame.pixel(0, 18), 26);
    EXPECT_EQ(frame.pixel(62, 18), 51);
    EXPECT_EQ(frame.lit_pixels(), 9);
    frame.clear();
    splat(frame, 64.0, 20.0, 2.0);  // columns 62, 63, 64
    EXPECT_EQ(frame.pixel(62, 18), 31);
    EXPECT_EQ(frame.pixel(0, 19), 26);
    EXPECT_EQ(frame.lit_pixels(), 9);
}

// Dots that the callers never produce: nothing outside chunkybuf1 is written
// and nothing hangs. (A dot far wider than the frame wraps through the
// buffer's rows, rows 0 to 5 included, but never beyond the buffer.)
TEST_F(DotsTest, HostileDots) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y, r;
        bool draws;
    };
    const Case cases[] = {
        {50, 30, 0.0, false},  {50, 30, -2.0, false}, {50, 30, nan, false}, {50, 30, inf, false},
        {nan, 30, 2, false},   {50, inf, 2, false},   {-inf, 30, 2, false}, {1e300, 30, 2, false},
        {50, -1e12, 2, false}, {50, 30, 1e-300, false}, {50, 30, 1e7, false}, {-3e9, 30, 2, false},
        {50, 30, 400.0, true}, {0.0, 0.0, 300.0, true}, {63.9, 47.9, 40.0, true}, {-50, 30, 60.0, true},
        {5000, 30, 4000.0, true}, {50, 30, 0.004, true},
    };
    for (const Case& c : cases) {
        Frame frame(64, 48);
        splat(frame, c.x, c.y, c.r);
        EXPECT_TRUE(frame.guards_intact()) << c.x << "," << c.y << " r " << c.r;
        EXPECT_EQ(frame.lit_pixels() > 0, c.draws) << c.x << "," << c.y << " r " << c.r;
    }
}

TEST_F(DotsTest, VertexDots) {
    Frame frame(320, 256);
    // Depth value 100 gives r = 2; y is moved down by one.
    install_scene(rtest::SceneSetup{{{100, 49, 100}, {200, 149, 200}}, {}, {}, {{0, 1, 0}}});
    run(draw_vertex_dots, frame);
    EXPECT_EQ(frame.pixel(99, 49), 94);
    EXPECT_EQ(frame.pixel(98, 48), 31);
    int64_t near_dot = 0, far_dot = 0;
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 320; ++x)
            if (frame.pixel(x, y)) (x < 150 ? far_dot : near_dot)++;
    EXPECT_EQ(far_dot, 9);
    EXPECT_GT(near_dot, 16) << "the nearer vertex (r = 3) gets the larger dot";
    EXPECT_EQ(std::count(frame.zbuf(), frame.zbuf() + 320 * 256, 0), 320 * 256);
}

std::vector<PlacedDot> effect_dots(const ViewAngles& view, const DotTables& dots, int32_t w, int32_t h) {
    std::vector<PlacedDot> placed(static_cast<std::size_t>(dots.effect_dots));
    place_effect_dots(effect_view(view, w, h), dots, 0, dots.effect_dots, placed.data());
    return placed;
}

TEST_F(DotsTest, EffectCurve) {
    for (auto [w, h] : {std::pair{320, 256}, std::pair{640, 512}, std::pair{100, 90}}) {
        const std::vector<PlacedDot> traced = effect_dots(view, dots, w, h);
        ASSERT_EQ(traced.size(), 2286u);
        EXPECT_EQ(traced[0].x, w / 2.0);
        EXPECT_EQ(traced[0].y, h / 2.0);
        EXPECT_EQ(traced[0].r, 2.0);
        for (const PlacedDot& d : traced) ASSERT_EQ(d.r, 2.0) << "a flat figure while auto_angle is 0";
    }
    // The automatic rotation folds the figure: the dot sizes vary, within the
    // bounds the curve allows.
    view.auto_angle = 123.0;
    view.mouse_x = 17;
    view.mouse_y = -40;
    const std::vector<PlacedDot> traced = effect_dots(view, dots, 320, 256);
    ASSERT_EQ(traced.size(), 2286u);
    double smallest = 10, largest = 0;
    for (const PlacedDot& d : traced) {
        smallest = std::min(smallest, d.r);
        largest = std::max(largest, d.r);
        ASSERT_LT(std::fabs(d.x - 160.0), 0.463 * 320) << d.x;
    }
    EXPECT_GT(smallest, 1.33);
    EXPECT_LT(largest, 4.07);
    EXPECT_GT(largest - smallest, 0.5);
}

TEST_F(DotsTest, EffectDrawsIntoChunkyOnly) {
    Frame frame(320, 256);
    vars.dots = 0;
    run(draw_dot_effect, frame);
    EXPECT_GT(frame.lit_pixels(), 1000);
    EXPECT_EQ(std::count(frame.zbuf(), frame.zbuf() + 320 * 256, 0), 320 * 256);
    EXPECT_GT(frame.pixel(160, 128), 0);
    EXPECT_TRUE(frame.guards_intact());
    // A huge automatic angle (a long run) still draws the whole figure.
    frame.clear();
    view.auto_angle = 1e12;
    run(draw_dot_effect, frame);
    EXPECT_GT(frame.lit_pixels(), 1000);
    EXPECT_TRUE(frame.guards_intact());
}

// The forms of the set-up and of the drawing of set-up dots, by name, so
// that each is held to the one-pixel loop whichever the processor runs.
struct SetUpForm {
    const char* name;
    void (*set_up)(int32_t, int32_t, const PlacedDot*, int32_t, DotRun*, uint8_t*);
};
struct DrawForm {
    const char* name;
    void (*draw)(const RenderTarget&, const LitDotSprite&, const DotRun*, int64_t, int64_t, int64_t);
};
std::vector<SetUpForm> set_up_forms() {
    std::vector<SetUpForm> forms = {{"portable", set_up_dots_portable}};
#if OMBIX_X86_WIDE
    if (use_wide_paths()) forms.push_back({"wide", set_up_dots_wide});
#endif
    return forms;
}
std::vector<DrawForm> draw_forms() {
    std::vector<DrawForm> forms = {{"portable", draw_dot_runs_portable}};
#if OMBIX_X86_WIDE
    if (use_wide_paths()) forms.push_back({"wide", draw_dot_runs_wide});
    if (use_widest_paths()) forms.push_back({"widest", draw_dot_runs_widest});
#endif
    return forms;
}

// A dot's first sprite column and row are step * (1 - fraction) rounded
// once and cut, as the fused multiply-add gives them: also where a product
// and a difference rounded each on its own come out one more (the first
// eight places, just off an integer), and for ordinary places, at three
// heights (the last above row 6, whose rows are passed over by whole steps).
TEST_F(DotsTest, SetUpRoundsTheSpritePositionOnce) {
    struct Case {
        double x, r;
    };
    const Case cases[] = {
        {0x1.f0d1972e28a1fp+0, 0x1.5868cb971450fp+1}, {0x1.5e88cdae4adbep-1, 0x1.9f4466d7256dep+0},
        {0x1.ac56278ed8ffap-1, 0x1.c62b13c76c7fcp+0}, {0x1.6af983f5276a2p-2, 0x1.b57cc1fa93b5p-1},
        {0x1.1852e9e8c3612p-2, 0x1.8c2974f461b08p-1}, {0x1.a789af2b11cd6p-1, 0x1.e789af2b11cd5p-1},
        {0x1.29357fbcf9cd4p-3, 0x1.ca4d5fef3e734p-1}, {0x1.d17d6ffcea41ep-1, 0x1.a8beb7fe7520ep+0},
        {100.5, 2.0}, {100.25, 1.0}, {17.3, 1.7}, {-2.5, 3.0}, {319.9, 2.5}, {40.0, 0.75},
    };
    std::vector<PlacedDot> places;
    for (const Case& c : cases)
        for (const double y : {30.375, 100.7, 7.5}) places.push_back(PlacedDot{c.x, y, c.r});
    for (const SetUpForm& form : set_up_forms()) {
        std::vector<DotRun> runs(places.size());
        std::vector<uint8_t> drawn(places.size());
        form.set_up(320, 256, places.data(), static_cast<int32_t>(places.size()), runs.data(), drawn.data());
        for (std::size_t i = 0; i < places.size(); ++i) {
            const PlacedDot& p = places[i];
            const double step = std::trunc(32.0 / p.r * 65536.0);
            const double left = p.x - p.r, top = p.y - p.r;
            const double fx = left - static_cast<int32_t>(left), fy = top - static_cast<int32_t>(top);
            const int64_t skipped = std::max(0, 6 - static_cast<int32_t>(top));
            ASSERT_TRUE(drawn[i]) << form.name;
            EXPECT_EQ(runs[i].u_start, static_cast<int64_t>(std::fma(-fx, step, step))) << form.name << " " << i;
            EXPECT_EQ(runs[i].v, static_cast<int64_t>(std::fma(-fy, step, step)) + skipped * static_cast<int64_t>(step))
                << form.name << " " << i;
        }
    }
    // Around the bounds of the sizes and places that the lanes take (in
    // fours, each with three ordinary dots), and past them: every form
    // sets up what set_up_dot does.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const PlacedDot odd[] = {{50, 40, 0x1p-6},     {50, 40, 0x1.fffffffffffffp-7}, {50, 40, 1024.0},
                             {50, 40, 1024.5},     {0x1p24 - 1, 40, 2},            {-0x1p24 + 1, 40, 2},
                             {50, -0x1p24 + 1, 900}, {50, -0x1p24 + 1, 2},         {50, 0x1p24, 2},
                             {nan, 40, 2},         {50, inf, 2},                   {50, 40, -2},
                             {50, 3.9, 1.5},       {-3.2, 250.9, 3},               {319.99, 5.99, 0.3}};
    for (const PlacedDot& p : odd) {
        const PlacedDot four[4] = {{60, 50, 2.5}, p, {100.3, 7.2, 4.1}, {-1.5, 200.5, 1.2}};
        DotRun expected[4];
        uint8_t expected_drawn[4];
        for (int i = 0; i < 4; ++i) expected_drawn[i] = set_up_dot(320, 256, four[i].x, four[i].y, four[i].r, expected[i]);
        for (const SetUpForm& form : set_up_forms()) {
            DotRun runs[4];
            uint8_t drawn[4];
            form.set_up(320, 256, four, 4, runs, drawn);
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(drawn[i], expected_drawn[i]) << form.name << " " << p.x << "," << p.y << " r " << p.r;
                if (drawn[i]) {
                    EXPECT_EQ(std::memcmp(&runs[i], &expected[i], sizeof(DotRun)), 0)
                        << form.name << " " << p.x << "," << p.y << " r " << p.r;
                }
            }
        }
    }
}

// Every form of the set-up sets up what set_up_dot does, and every form of
// the drawing adds the bytes of splat_dot's one-pixel loop: dots from a
// thousandth of a pixel (whose lanes past the dot, stepped in 32 bits, wrap
// into the sprite) to wider than 64 pixels, in the frame, over its edges
// and cut by bands, over bytes near saturation, with every kind of
// luminance (a negative one multiplies pixel by pixel). Guards stay intact.
TEST_F(DotsTest, EveryFormDrawsWhatSplatDotDraws) {
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int32_t sizes[][2] = {{97, 61}, {320, 256}, {16, 16}};
    for (const auto& size : sizes) {
        const int32_t width = size[0], height = size[1];
        for (const int32_t lum : {65536, 3 * 65536, 40000, 0, 1 << 30, -65536}) {
            LitDotSprite lit;
            light_dot_sprite(dots.dot_sprite, lum, lit);
            for (int trial = 0; trial < 60; ++trial) {
                // The whole frame, or a band of its rows.
                RowBand band{0, height};
                if (trial % 3 != 0) {
                    const int32_t a = static_cast<int32_t>(unit(random) * height);
                    const int32_t b = static_cast<int32_t>(unit(random) * height);
                    band = RowBand{std::min(a, b), std::max(a, b) + 1};
                }
                const int64_t first = static_cast<int64_t>(band.begin) * width;
                const int64_t end = static_cast<int64_t>(std::min(band.end, height)) * width;
                std::vector<PlacedDot> places;
                for (int d = 0; d < 24; ++d) {
                    const double x = -24.0 + unit(random) * (width + 48);
                    const double y = -12.0 + unit(random) * (height + 24);
                    // Around 16 pixels wide, tiny, around 64, and any size up to 25.
                    const double r = d % 6 == 0   ? 6.5 + unit(random) * 3.0
                                     : d % 6 == 1 ? 0.0005 + unit(random) * 0.05
                                     : d % 6 == 2 ? 30.0 + unit(random) * 4.0
                                                  : 0.2 + unit(random) * 12.0;
                    places.push_back(PlacedDot{x, y, r});
                }
                const int32_t count = static_cast<int32_t>(places.size());
                std::vector<DotRun> expected_runs(places.size());
                std::vector<uint8_t> expected_drawn(places.size());
                for (int32_t i = 0; i < count; ++i)
                    expected_drawn[i] = set_up_dot(width, height, places[i].x, places[i].y, places[i].r,
                                                   expected_runs[i]);
                Frame plain(width, height);
                // Background bytes, many of them near saturation.
                for (int32_t i = 0; i < width * height; ++i) {
                    const int b = static_cast<int>(random() % 256);
                    plain.chunky1()[i] = static_cast<uint8_t>(b < 128 ? b : 255 - b / 8);
                }
                const std::vector<uint8_t> background = plain.pixels();
                for (const PlacedDot& p : places) splat_dot(plain.target(), dots.dot_sprite, lum, p.x, p.y, p.r, band);
                const std::string where = std::to_string(width) + "x" + std::to_string(height) + " lum " +
                                          std::to_string(lum) + " trial " + std::to_string(trial);

                for (const SetUpForm& form : set_up_forms()) {
                    std::vector<DotRun> runs(places.size());
                    std::vector<uint8_t> drawn(places.size());
                    form.set_up(width, height, places.data(), count, runs.data(), drawn.data());
                    for (int32_t i = 0; i < count; ++i) {
                        ASSERT_EQ(drawn[i], expected_drawn[i]) << form.name << " " << where;
                        if (drawn[i]) {
                            ASSERT_EQ(std::memcmp(&runs[i], &expected_runs[i], sizeof(DotRun)), 0)
                                << form.name << " " << where;
                        }
                    }
                }
                std::vector<DotRun> runs;
                for (int32_t i = 0; i < count; ++i)
                    if (expected_drawn[i]) runs.push_back(expected_runs[i]);
                for (const DrawForm& form : draw_forms()) {
                    Frame frame(width, height);
                    std::copy(background.begin(), background.end(), frame.chunky1());
                    form.draw(frame.target(), lit, runs.data(), static_cast<int64_t>(runs.size()), first, end);
                    ASSERT_EQ(frame.pixels(), plain.pixels()) << form.name << " " << where;
                    ASSERT_TRUE(frame.guards_intact()) << form.name << " " << where;
                }
            }
        }
    }
}

}  // namespace
