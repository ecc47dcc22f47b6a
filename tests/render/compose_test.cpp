// Frame composition: the background styles, the block clear and the handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/vars.h"
#include "render/compose.h"
#include "render/dots.h"
#include "render/passes.h"
#include "render/render_fixture.h"
#include "render/target.h"
#include "scene/rotate.h"
#include "scene/scene.h"

namespace {

using rtest::Frame;
using rtest::RenderTest;

class ComposeTest : public RenderTest {};

TEST_F(ComposeTest, FadeValues) {
    struct Case {
        uint8_t in, out;
    };
    const Case cases[] = {{255, 239}, {100, 93}, {16, 14}, {15, 14}, {1, 0}, {0, 0}, {2, 1}, {17, 15}};
    Frame frame(16, 8);
    for (const Case& c : cases) {
        std::memset(frame.chunky2(), c.in, 16 * 8);
        fade_frame(frame.chunky2(), frame.chunky1());
        EXPECT_EQ(frame.pixel(5, 3), c.out) << "fade of " << int(c.in);
    }
}

TEST_F(ComposeTest, FadeLeavesTheLastRowAndNeedsTwoRows) {
    Frame frame(8, 6);
    std::memset(frame.chunky2(), 200, 8 * 6);
    std::memset(frame.chunky1(), 7, 8 * 6);
    fade_frame(frame.chunky2(), frame.chunky1());
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(frame.pixel(x, 4), 187);
        EXPECT_EQ(frame.pixel(x, 5), 7) << "the bottom row is never faded";
    }
    Frame one_row(8, 1);
    std::memset(one_row.chunky2(), 200, 8);
    fade_frame(one_row.chunky2(), one_row.chunky1());
    EXPECT_EQ(one_row.lit_pixels(), 0);
    EXPECT_TRUE(frame.guards_intact());
    EXPECT_TRUE(one_row.guards_intact());
}

TEST_F(ComposeTest, BlurOfUniformAndSinglePixel) {
    Frame frame(16, 12);
    std::memset(frame.chunky2(), 255, 16 * 12);
    blur_frame(frame.chunky2(), frame.chunky1());
    EXPECT_EQ(frame.pixel(7, 6), 239);  // s = 1020

    std::memset(frame.chunky2(), 0, 16 * 12);
    frame.clear();
    frame.chunky2()[6 * 16 + 7] = 255;
    blur_frame(frame.chunky2(), frame.chunky1());
    EXPECT_EQ(frame.pixel(7, 6), 0) << "the centre is not part of its own sum";
    EXPECT_EQ(frame.pixel(6, 6), 59);
    EXPECT_EQ(frame.pixel(8, 6), 59);
    EXPECT_EQ(frame.pixel(7, 5), 59);
    EXPECT_EQ(frame.pixel(7, 7), 59);
    EXPECT_EQ(frame.lit_pixels(), 4);
}

TEST_F(ComposeTest, BlurTakesEdgeNeighboursByAddress) {
    Frame frame(16, 12);
    // The last byte of row 4: its neighbours by address are (14, 4), (15, 3),
    // (15, 5) and the first byte of row 5.
    frame.chunky2()[4 * 16 + 15] = 255;
    blur_frame(frame.chunky2(), frame.chunky1());
    EXPECT_EQ(frame.pixel(14, 4), 59);
    EXPECT_EQ(frame.pixel(15, 3), 59);
    EXPECT_EQ(frame.pixel(15, 5), 59);
    EXPECT_EQ(frame.pixel(0, 5), 59);
    EXPECT_EQ(frame.lit_pixels(), 4);
}

// A full line of 255 in source row r, under the blur and the rising blur:
// 59, 119, 59 on the three rows around it. The first and last columns see
// the line through their neighbours by address as well (the left neighbour of
// column 0 is the row above's last byte, the right neighbour of the last
// column the row below's first byte), so their sums differ.
TEST_F(ComposeTest, LineUnderBothBlurs) {
    struct Case {
        int32_t clear_style;
        int32_t first_row;  // destination row just above the line's blur centre
    };
    const int32_t r = 20, w = 32;
    const uint8_t inner[3] = {59, 119, 59};
    const uint8_t first_column[3] = {59, 59, 119};
    const uint8_t last_column[3] = {119, 59, 59};
    for (const Case& c : {Case{2, r - 1}, Case{3, r - 3}}) {
        Frame frame(w, 40);
        viewer_vars.clear_style = c.clear_style;
        std::memset(frame.chunky2() + r * w, 255, w);
        clear_background();
        for (int i = 0; i < 3; ++i) {
            const int32_t y = c.first_row + i;
            for (int x = 1; x < w - 1; ++x) EXPECT_EQ(frame.pixel(x, y), inner[i]) << "style " << c.clear_style;
            EXPECT_EQ(frame.pixel(0, y), first_column[i]) << "style " << c.clear_style << " row " << y;
            EXPECT_EQ(frame.pixel(w - 1, y), last_column[i]) << "style " << c.clear_style << " row " << y;
        }
        EXPECT_EQ(frame.lit_pixels(), 3 * w);
        EXPECT_TRUE(frame.guards_intact());
    }
}

// Which rows of chunkybuf1 each background style writes: a marker value in
// chunkybuf1 survives exactly in the rows that are not written.
TEST_F(ComposeTest, RowsWrittenPerClearStyle) {
    const int32_t w = 10, h = 12;
    struct Case {
        int32_t clear_style;
        std::vector<int32_t> untouched;
    };
    const Case cases[] = {
        {0, {}},
        {1, {h - 1}},
        {2, {0, 1, h - 2, h - 1}},
        {3, {0, h - 3, h - 2, h - 1}},
        {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        Frame frame(w, h);  // 120 bytes: a multiple of 8 but not of 16
        viewer_vars.clear_style = c.clear_style;
        std::memset(frame.chunky1(), 77, w * h);
        std::memset(frame.chunky2(), 0, w * h);
        clear_background();
        const int64_t tail = c.clear_style == 0 ? (w * h) % 16 : 0;
        for (int32_t y = 0; y < h; ++y) {
            bool expect_untouched = false;
            for (int32_t u : c.untouched) expect_untouched |= u == y;
            for (int32_t x = 0; x < w; ++x) {
                const bool in_tail = y * w + x >= w * h - tail;
                EXPECT_EQ(frame.pixel(x, y), expect_untouched || in_tail ? 77 : 0)
                    << "style " << c.clear_style << " row " << y << " column " << x;
            }
        }
        EXPECT_TRUE(frame.guards_intact());
    }
}

TEST_F(ComposeTest, ClearBlocksLeavesTheTail) {
    struct Case {
        int32_t length;
        int32_t cleared;
    };
    const Case cases[] = {{0, 0}, {15, 0}, {16, 16}, {17, 16}, {47, 32}, {64, 64}, {-16, 0}, {-1, 0}};
    for (const Case& c : cases) {
        alignas(16) uint8_t buffer[96];
        std::memset(buffer, 0xEE, sizeof buffer);
        clear_blocks(buffer, c.length);
        for (int32_t i = 0; i < 96; ++i)
            EXPECT_EQ(buffer[i], i < c.cleared ? 0 : 0xEE) << "length " << c.length << " byte " << i;
    }
}

TEST_F(ComposeTest, ClearZbufLeavesItsTail) {
    Frame frame(7, 9);  // 63 pixels, 126 bytes: 14 bytes of tail
    for (int i = 0; i < 63; ++i) frame.zbuf()[i] = 0x1234;
    clear_zbuf();
    for (int i = 0; i < 63; ++i) EXPECT_EQ(frame.zbuf()[i], i < 56 ? 0 : 0x1234) << i;
    EXPECT_TRUE(frame.guards_intact());
}

TEST_F(ComposeTest, HandlerTableOrder) {
    const StyleHandler expected[7] = {style_effect, style_envmap, style_texturemap, style_lightsourced,
                                      style_fake_phong, style_zlight, style_dots};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(style_handlers[i], expected[i]) << i;
}

// A small object: one square facing the viewer, drawn by the real rotation.
class HandlerTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        frame_ = std::make_unique<Frame>(160, 128);
        rtest::SceneSetup setup;
        setup.points3 = {{-40, -40, 0}, {40, -40, 0}, {40, 40, 0}, {-40, 40, 0}};
        setup.normals3 = {{0, 0, 123}, {0, 0, 123}, {0, 0, 123}, {0, 0, 123}};
        setup.polygons = {{0, 1, 2, 3}};
        rtest::install_scene(setup);
        rtest::install_dots();
        rtest::install_texture([](int32_t i) { return static_cast<uint8_t>(i % 251 + 1); });
        pass_flags.doubleside = 1;
    }
    std::unique_ptr<Frame> frame_;
};

// Style 6 draws the vertex dots whatever the flag says; style 0 never does
// (it draws the effect, which does not depend on the object).
TEST_F(HandlerTest, DotsStyleIgnoresTheDotsFlag) {
    viewer_vars.dots = 0;
    style_dots();
    const std::vector<uint8_t> without(frame_->chunky1(), frame_->chunky1() + 160 * 128);
    EXPECT_GT(frame_->lit_pixels(), 0);
    frame_->clear();
    viewer_vars.dots = 1;
    style_dots();
    EXPECT_EQ(std::vector<uint8_t>(frame_->chunky1(), frame_->chunky1() + 160 * 128), without);
    EXPECT_EQ(std::count(frame_->zbuf(), frame_->zbuf() + 160 * 128, 0), 160 * 128) << "dots ignore depth";

    frame_->clear();
    viewer_vars.dots = 0;
    style_effect();
    const std::vector<uint8_t> effect(frame_->chunky1(), frame_->chunky1() + 160 * 128);
    frame_->clear();
    viewer_vars.dots = 1;
    style_effect();
    EXPECT_EQ(std::vector<uint8_t>(frame_->chunky1(), frame_->chunky1() + 160 * 128), effect);
    EXPECT_TRUE(frame_->guards_intact());
}

TEST_F(HandlerTest, ShadedStylesAddDotsOnlyWhenEnabled) {
    for (int style = 1; style <= 5; ++style) {
        viewer_vars.dots = 0;
        frame_->clear();
        style_handlers[style]();
        const int64_t plain = frame_->lit_pixels();
        EXPECT_GT(plain, 1000) << "style " << style;
        const std::vector<uint8_t> before(frame_->chunky1(), frame_->chunky1() + 160 * 128);
        viewer_vars.dots = 1;
        frame_->clear();
        style_handlers[style]();
        EXPECT_NE(std::vector<uint8_t>(frame_->chunky1(), frame_->chunky1() + 160 * 128), before)
            << "style " << style;
    }
    EXPECT_TRUE(frame_->guards_intact());
}

// While light_rotating is set, style 3 draws the object where it was last
// projected, however the mouse moves.
TEST_F(HandlerTest, LightRotatingKeepsTheObjectStill) {
    light_state.light_rotating = 0;
    style_lightsourced();
    std::vector<uint16_t> depth_before(frame_->zbuf(), frame_->zbuf() + 160 * 128);
    light_state.light_rotating = 1;
    view_angles.mouse_x += 40;
    view_angles.mouse_y += 25;
    style_lightsourced();
    EXPECT_EQ(std::vector<uint16_t>(frame_->zbuf(), frame_->zbuf() + 160 * 128), depth_before);
    light_state.light_rotating = 0;
    style_lightsourced();
    EXPECT_NE(std::vector<uint16_t>(frame_->zbuf(), frame_->zbuf() + 160 * 128), depth_before);
}

// In the interpolated style the light turns alone: the object keeps its
// depths, and the cache is reset so the shading follows the light. The other
// shaded styles go on turning the object.
TEST_F(HandlerTest, LightRotatingTurnsOnlyTheLightInFakePhong) {
    light_state.light_rotating = 0;
    style_fake_phong();
    light_state.light_rotating = 1;
    style_fake_phong();
    const std::vector<uint16_t> depth_before(frame_->zbuf(), frame_->zbuf() + 160 * 128);
    const std::vector<uint8_t> pixels_before(frame_->chunky1(), frame_->chunky1() + 160 * 128);
    view_angles.mouse_x += 60;
    view_angles.mouse_y -= 35;
    style_fake_phong();
    EXPECT_EQ(std::vector<uint16_t>(frame_->zbuf(), frame_->zbuf() + 160 * 128), depth_before);
    EXPECT_NE(std::vector<uint8_t>(frame_->chunky1(), frame_->chunky1() + 160 * 128), pixels_before);
    for (int style : {1, 2, 5}) {
        style_handlers[style]();
        const std::vector<uint16_t> depth(frame_->zbuf(), frame_->zbuf() + 160 * 128);
        view_angles.mouse_x += 60;
        style_handlers[style]();
        EXPECT_NE(std::vector<uint16_t>(frame_->zbuf(), frame_->zbuf() + 160 * 128), depth) << style;
    }
    light_state.light_rotating = 0;
}

// The shaded styles clear the depth buffer before their pass, so a frame
// drawn twice gives the same picture (and the same depths) both times.
TEST_F(HandlerTest, DepthBufferClearedEachFrame) {
    for (int style = 1; style <= 5; ++style) {
        frame_->clear();
        style_handlers[style]();
        const std::vector<uint8_t> first(frame_->chunky1(), frame_->chunky1() + 160 * 128);
        std::memset(frame_->zbuf(), 0xFF, 160 * 128 * 2);  // nearest possible depth everywhere
        style_handlers[style]();
        EXPECT_EQ(std::vector<uint8_t>(frame_->chunky1(), frame_->chunky1() + 160 * 128), first)
            << "style " << style;
    }
}

}  // namespace
