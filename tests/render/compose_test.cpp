// Frame composition: the background styles, the block clear and the handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "render/background.h"
#include "render/compose.h"
#include "render/dots.h"
#include "render/passes.h"
#include "render/render_fixture.h"

namespace {

using rtest::Frame;

class ComposeTest : public rtest::RenderTest {};

TEST_F(ComposeTest, FadeValues) {
    struct Case {
        uint8_t in, out;
    };
    const Case cases[] = {{255, 239}, {100, 93}, {16, 14}, {15, 14}, {1, 0}, {0, 0}, {2, 1}, {17, 15}};
    Frame frame(16, 8);
    for (const Case& c : cases) {
        std::memset(frame.chunky2(), c.in, 16 * 8);
        fade_frame(frame.target(), frame.chunky2(), frame.chunky1());
        EXPECT_EQ(frame.pixel(5, 3), c.out) << "fade of " << int(c.in);
    }
}

TEST_F(ComposeTest, FadeLeavesTheLastRowAndNeedsTwoRows) {
    Frame frame(8, 6);
    std::memset(frame.chunky2(), 200, 8 * 6);
    std::memset(frame.chunky1(), 7, 8 * 6);
    fade_frame(frame.target(), frame.chunky2(), frame.chunky1());
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(frame.pixel(x, 4), 187);
        EXPECT_EQ(frame.pixel(x, 5), 7) << "the bottom row is never faded";
    }
    Frame one_row(8, 1);
    std::memset(one_row.chunky2(), 200, 8);
    fade_frame(one_row.target(), one_row.chunky2(), one_row.chunky1());
    EXPECT_EQ(one_row.lit_pixels(), 0);
    EXPECT_TRUE(frame.guards_intact());
    EXPECT_TRUE(one_row.guards_intact());
}

TEST_F(ComposeTest, BlurOfUniformAndSinglePixel) {
    Frame frame(16, 12);
    std::memset(frame.chunky2(), 255, 16 * 12);
    blur_frame(frame.target(), frame.chunky2(), frame.chunky1());
    EXPECT_EQ(frame.pixel(7, 6), 239);  // s = 1020

    std::memset(frame.chunky2(), 0, 16 * 12);
    frame.clear();
    frame.chunky2()[6 * 16 + 7] = 255;
    blur_frame(frame.target(), frame.chunky2(), frame.chunky1());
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
    blur_frame(frame.target(), frame.chunky2(), frame.chunky1());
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
        vars.clear_style = c.clear_style;
        std::memset(frame.chunky2() + r * w, 255, w);
        prepare_background(vars.clear_style, frame.target());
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
        vars.clear_style = c.clear_style;
        std::memset(frame.chunky1(), 77, w * h);
        std::memset(frame.chunky2(), 0, w * h);
        prepare_background(vars.clear_style, frame.target());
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
    clear_zbuf(frame.target());
    for (int i = 0; i < 63; ++i) EXPECT_EQ(frame.zbuf()[i], i < 56 ? 0 : 0x1234) << i;
    EXPECT_TRUE(frame.guards_intact());
}

// The two tables: each entry's number is its index, with the names and the
// texts the viewer announces.
TEST_F(ComposeTest, StyleAndBackgroundTables) {
    const char* const names[style_count] = {"dot effect", "envmap", "texturemap", "lightsourced",
                                            "fake (gouraud) phong", "Z-light", "dots"};
    const char* const texts[style_count] = {"mode: effekt bazmeg :)", "mode: envmap", "mode: texturemap",
                                            "mode: lightsourced", "mode: fake (gouraud) phong",
                                            "mode: Z-light", "mode: dots"};
    for (int32_t i = 0; i < style_count; ++i) {
        EXPECT_EQ(render_styles[i].number, i);
        EXPECT_STREQ(render_styles[i].name, names[i]) << i;
        EXPECT_STREQ(render_styles[i].status_text, texts[i]) << i;
        EXPECT_NE(render_styles[i].compose, nullptr) << i;
        EXPECT_EQ(find_style(i), &render_styles[i]);
    }
    EXPECT_EQ(find_style(-1), nullptr);
    EXPECT_EQ(find_style(style_count), nullptr);

    const char* const backdrops[background_count] = {"clear", "fade", "blur", "rising blur"};
    for (int32_t i = 0; i < background_count; ++i) {
        EXPECT_EQ(backgrounds[i].number, i);
        EXPECT_STREQ(backgrounds[i].name, backdrops[i]) << i;
        EXPECT_NE(backgrounds[i].prepare, nullptr) << i;
        EXPECT_EQ(find_background(i), &backgrounds[i]);
    }
    EXPECT_EQ(find_background(-1), nullptr);
    EXPECT_EQ(find_background(background_count), nullptr);
}

// A small object: one square facing the viewer, drawn by the real rotation.
class HandlerTest : public rtest::RenderTest {
protected:
    static constexpr int32_t w = 160, h = 128;
    void SetUp() override {
        frame_ = std::make_unique<Frame>(w, h);
        set_up_square(*this);
    }
    static void set_up_square(rtest::RenderState& state) {
        rtest::SceneSetup setup;
        setup.points3 = {{-40, -40, 0}, {40, -40, 0}, {40, 40, 0}, {-40, 40, 0}};
        setup.normals3 = {{0, 0, 123}, {0, 0, 123}, {0, 0, 123}, {0, 0, 123}};
        setup.polygons = {{0, 1, 2, 3}};
        state.install_scene(setup);
        state.install_dots();
        state.install_texture([](int32_t i) { return static_cast<uint8_t>(i % 251 + 1); });
        state.flags.doubleside = 1;
    }
    void compose(int32_t style) {
        RenderContext frame = context(*frame_);
        render_styles[style].compose(frame);
    }
    std::unique_ptr<Frame> frame_;
};

// The steps of each style, in their order, as the style table lists them.
void documented_steps(int32_t style, RenderContext& f) {
    auto project = [&] { rotate_project_points(f.view, f.scene, f.target.width, f.target.height); };
    prepare_background(f.vars.clear_style, f.target);
    if (style == 0) {
        draw_dot_effect(f);
        return;
    }
    if (style == 6) {
        project();
        draw_vertex_dots(f);
        return;
    }
    clear_zbuf(f.target);
    switch (style) {
    case 1:
        project();
        rotate_normals(f.view, f.scene);
        draw_envmap(f);
        break;
    case 2:
        project();
        draw_texturemap(f);
        break;
    case 3:
        if (f.light.light_rotating) rotate_light(f.view, f.light);
        else project();
        draw_lightsourced(f);
        break;
    case 4:
        if (f.light.light_rotating) {
            rotate_light(f.view, f.light);
        } else {
            project();
            rotate_normals(f.view, f.scene);
        }
        reset_fis(f.scene);
        draw_phong(f);
        break;
    default:
        project();
        draw_zlight(f);
        break;
    }
    if (f.vars.dots) draw_vertex_dots(f);
}

// Each table entry composes its own style: the same buffers, per-vertex arrays
// and light as that style's steps run one by one, over a faded background,
// with and without light rotation. render_frame picks the entry of obj_style.
TEST_F(HandlerTest, EachEntryComposesItsStyle) {
    for (int32_t style = 0; style < style_count; ++style) {
        for (int32_t rotating = 0; rotating < 2; ++rotating) {
            rtest::RenderState expected_state;
            Frame expected(w, h);
            for (rtest::RenderState* state : {static_cast<rtest::RenderState*>(this), &expected_state}) {
                set_up_square(*state);
                state->light = LightState{};
                state->view = ViewAngles{};
                // The view the object was last projected with.
                rotate_project_points(state->view, state->scene, w, h);
                rotate_normals(state->view, state->scene);
                state->vars.obj_style = style;
                state->vars.clear_style = 1;
                state->vars.dots = 1;
                state->view = ViewAngles{30, -20, 40.0};
                state->light.light_rotating = rotating;
            }
            frame_->clear();
            for (Frame* f : {frame_.get(), &expected}) {
                for (int32_t i = 0; i < w * h; ++i) f->chunky2()[i] = static_cast<uint8_t>(i * 13);
            }
            RenderContext got = context(*frame_);
            render_frame(got);
            RenderContext want = expected_state.context(expected);
            documented_steps(style, want);

            EXPECT_EQ(frame_->pixels(), expected.pixels()) << "style " << style << " rotating " << rotating;
            EXPECT_EQ(frame_->depths(), expected.depths()) << "style " << style << " rotating " << rotating;
            const int32_t n = scene.vertex_count();
            for (int32_t v = 0; v < n; ++v) {
                EXPECT_EQ(std::memcmp(&scene.lwopoints3[v], &expected_state.scene.lwopoints3[v], 12), 0);
                EXPECT_EQ(std::memcmp(&scene.lwonormals3[v], &expected_state.scene.lwonormals3[v], 12), 0);
                EXPECT_EQ(scene.lwofis[v], expected_state.scene.lwofis[v]);
            }
            EXPECT_EQ(std::memcmp(&light.light_rot, &expected_state.light.light_rot, 12), 0) << style;
            if (style >= 1 && style <= 5) {
                EXPECT_GT(w * h - std::count(frame_->zbuf(), frame_->zbuf() + w * h, 0), 1000) << style;
            }
        }
    }
    // A style outside the table draws nothing: chunkybuf1 keeps what it held.
    for (int32_t style : {-1, style_count}) {
        vars.obj_style = style;
        std::memset(frame_->chunky1(), 42, w * h);
        RenderContext frame = context(*frame_);
        render_frame(frame);
        EXPECT_EQ(frame_->pixels(), std::vector<uint8_t>(w * h, 42)) << style;
    }
    EXPECT_TRUE(frame_->guards_intact());
}

// Style 6 draws the vertex dots whatever the flag says; style 0 never does
// (it draws the effect, which does not depend on the object).
TEST_F(HandlerTest, DotsStyleIgnoresTheDotsFlag) {
    vars.dots = 0;
    compose(6);
    const std::vector<uint8_t> without = frame_->pixels();
    EXPECT_GT(frame_->lit_pixels(), 0);
    frame_->clear();
    vars.dots = 1;
    compose(6);
    EXPECT_EQ(frame_->pixels(), without);
    EXPECT_EQ(std::count(frame_->zbuf(), frame_->zbuf() + w * h, 0), w * h) << "dots ignore depth";

    frame_->clear();
    vars.dots = 0;
    compose(0);
    const std::vector<uint8_t> effect = frame_->pixels();
    frame_->clear();
    vars.dots = 1;
    compose(0);
    EXPECT_EQ(frame_->pixels(), effect);
    EXPECT_TRUE(frame_->guards_intact());
}

TEST_F(HandlerTest, ShadedStylesAddDotsOnlyWhenEnabled) {
    for (int style = 1; style <= 5; ++style) {
        vars.dots = 0;
        frame_->clear();
        compose(style);
        const int64_t plain = frame_->lit_pixels();
        EXPECT_GT(plain, 1000) << "style " << style;
        const std::vector<uint8_t> before = frame_->pixels();
        vars.dots = 1;
        frame_->clear();
        compose(style);
        EXPECT_NE(frame_->pixels(), before) << "style " << style;
    }
    EXPECT_TRUE(frame_->guards_intact());
}

// While light_rotating is set, style 3 draws the object where it was last
// projected, however the mouse moves.
TEST_F(HandlerTest, LightRotatingKeepsTheObjectStill) {
    light.light_rotating = 0;
    compose(3);
    const std::vector<uint16_t> depth_before = frame_->depths();
    light.light_rotating = 1;
    view.mouse_x += 40;
    view.mouse_y += 25;
    compose(3);
    EXPECT_EQ(frame_->depths(), depth_before);
    light.light_rotating = 0;
    compose(3);
    EXPECT_NE(frame_->depths(), depth_before);
}

// In the interpolated style the light turns alone: the object keeps its
// depths, and the cache is reset so the shading follows the light. The other
// shaded styles go on turning the object.
TEST_F(HandlerTest, LightRotatingTurnsOnlyTheLightInFakePhong) {
    light.light_rotating = 0;
    compose(4);
    light.light_rotating = 1;
    compose(4);
    const std::vector<uint16_t> depth_before = frame_->depths();
    const std::vector<uint8_t> pixels_before = frame_->pixels();
    view.mouse_x += 60;
    view.mouse_y -= 35;
    compose(4);
    EXPECT_EQ(frame_->depths(), depth_before);
    EXPECT_NE(frame_->pixels(), pixels_before);
    for (int style : {1, 2, 5}) {
        compose(style);
        const std::vector<uint16_t> depth = frame_->depths();
        view.mouse_x += 60;
        compose(style);
        EXPECT_NE(frame_->depths(), depth) << style;
    }
}

// The shaded styles clear the depth buffer before their pass, so a frame
// drawn twice gives the same picture (and the same depths) both times.
TEST_F(HandlerTest, DepthBufferClearedEachFrame) {
    for (int style = 1; style <= 5; ++style) {
        frame_->clear();
        compose(style);
        const std::vector<uint8_t> first = frame_->pixels();
        std::memset(frame_->zbuf(), 0xFF, w * h * 2);  // nearest possible depth everywhere
        compose(style);
        EXPECT_EQ(frame_->pixels(), first) << "style " << style;
    }
}

}  // namespace
