#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <limits>
#include <string>

#include "core/console.h"
#include "core/status.h"
#include "core/vars.h"
#include "display/display.h"
#include "display/palette.h"
#include "display/platform/headless.h"
#include "render/target.h"
#include "support/test_support.h"

namespace {

TEST(Palette, ChannelValuesForGammas) {
    struct Case {
        double gamma;
        int colour;
        uint32_t value;
    };
    // The value for gamma 0.02 at colours 229 and above follows the formula
    // (255 * (i/255)^50): 253 gives 172, 254 gives 209.
    const Case cases[] = {
        {1.0, 0, 0},     {1.0, 1, 1},     {1.0, 128, 128}, {1.0, 255, 255}, {2.0, 1, 15},
        {2.0, 64, 127},  {2.0, 128, 180}, {2.0, 192, 221}, {0.5, 1, 0},     {0.5, 7, 0},
        {0.5, 64, 16},   {0.5, 128, 64},  {0.5, 192, 144}, {0.02, 200, 0},  {0.02, 228, 0},
        {0.02, 253, 172}, {0.02, 254, 209}, {0.02, 255, 255}, {3.0, 1, 40}, {3.0, 128, 202},
    };
    for (const Case& c : cases)
        EXPECT_EQ(palette_channel(c.colour, c.gamma), c.value) << c.gamma << " / " << c.colour;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(palette_channel(i, 1.0), static_cast<uint32_t>(i));
}

TEST(Palette, GammasAtOrBelowZeroStayInRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double gamma : {0.0, -0.0, -1.0, -0.02, nan, 1e-300, -1e300}) {
        for (int i = 0; i < 256; ++i) EXPECT_LE(palette_channel(i, gamma), 255u) << gamma;
        EXPECT_EQ(palette_channel(128, nan), 0u);
    }
    EXPECT_EQ(palette_channel(128, -1.0), 255u);  // 0.5^-1 * 255 = 510, clamped
    EXPECT_EQ(palette_channel(0, -1.0), 255u);    // 0^-1 is infinite, clamped
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_everything();
        out = std::tmpfile();
        set_console(out);
    }
    void TearDown() override {
        set_console(nullptr);
        std::fclose(out);
        test::reset_everything();
    }
    std::string printed() {
        std::fflush(out);
        std::rewind(out);
        std::string text;
        char buffer[512];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, got);
        std::fseek(out, 0, SEEK_END);
        return text;
    }
    std::FILE* out = nullptr;
};

TEST_F(DisplayTest, OpenLoadsThePaletteAndAnnouncesTheGammas) {
    viewer_vars.gamma_r = 2.0;
    viewer_vars.gamma_b = 0.5;
    open_display();
    EXPECT_EQ(palette_table[0], 0x01000000u);
    EXPECT_EQ(palette_table[1 + 3 * 64], 127u << 24);
    EXPECT_EQ(palette_table[769], 0u);
    EXPECT_EQ(headless::current_palette()[128], (180u << 16) | (128u << 8) | 64u);
    EXPECT_STREQ(status_line.status_text, "R-gamma:2.00 G-gamma:1.00 B-gamma:0.50");
    EXPECT_EQ(display_state.rport.FgPen, 255);
    EXPECT_EQ(display_state.rport.DrawMode, os::JAM2);
    EXPECT_EQ(display_state.rport.BitMap, display_state.scrbuf[0]->sb_BitMap);
    EXPECT_EQ(render_target.width, 320);
    EXPECT_EQ(printed(), "");
}

TEST_F(DisplayTest, CloseLinesWithNothingAndWithEverythingOpen) {
    close_display();
    EXPECT_EQ(printed(), "freescreenbuffers ...\ndone 0\ndone 1\ndone 2\n");
    open_display();
    close_display();
    EXPECT_EQ(printed(),
              "freescreenbuffers ...\ndone 0\ndone 1\ndone 2\n"
              "freescreenbuffers ...\nchangescreenbuffer done\ndone 0\ndone 1\ndone 2\n");
    EXPECT_EQ(headless::counters().wait_tof, 2u);
    EXPECT_EQ(display_state.screen, nullptr);
    EXPECT_EQ(render_target.chunkybuf1, nullptr);
}

TEST_F(DisplayTest, ChooseDisplayReopensAtTheChosenSize) {
    open_display();
    headless::push_screenmode_answer(0x00200002, 640, 480);
    choose_display();
    EXPECT_NE(printed().find("display parameters: 0x00200002, 640, 480\n"), std::string::npos);
    EXPECT_EQ(viewer_vars.mode_id, 0x00200002u);
    EXPECT_EQ(render_target.width, 640);
    EXPECT_EQ(render_target.height, 480);
    EXPECT_EQ(display_state.scrbuf[0]->sb_BitMap->width, 640);
    // Every buffer can take a whole frame of the new size.
    std::memset(render_target.chunkybuf1, 1, 640 * 480);
    std::memset(render_target.zbuf, 1, 640 * 480 * 2);
    // After a cancel the requester delivers what it showed.
    headless::push_screenmode_answer(0, 400, 300, false);
    choose_display();
    EXPECT_EQ(render_target.width, 400);
    headless::fail_requesters();
    choose_display();
    EXPECT_EQ(render_target.width, 400);
    EXPECT_EQ(headless::counters().screens_opened, 4u);
}

TEST(FrameBuffers, AllocationRefusesAbsurdSizes) {
    EXPECT_EQ(alloc_frame_buffer(0, 256, 1), nullptr);
    EXPECT_EQ(alloc_frame_buffer(320, -1, 1), nullptr);
    EXPECT_EQ(alloc_frame_buffer(4097, 4096, 1), nullptr);
    EXPECT_EQ(alloc_frame_buffer(INT32_MAX, INT32_MAX, 2), nullptr);
    void* largest = alloc_frame_buffer(4096, 4096, 2);
    EXPECT_NE(largest, nullptr);
    std::free(largest);
    void* wide = alloc_frame_buffer(65536, 16, 1);  // 1 M pixels: allocated, the screen refuses it
    EXPECT_NE(wide, nullptr);
    std::free(wide);
}

TEST(TextDrawing, ClipsToTheBitmap) {
    std::vector<uint8_t> pixels(20 * 10, 7);
    os::BitMap bitmap{20, 10, pixels.data()};
    os::RastPort port;
    os::InitRastPort(&port);
    port.BitMap = &bitmap;
    os::SetAPen(&port, 255);
    os::SetDrMd(&port, os::JAM2);
    // Cells reaching past every edge; nothing may land outside the 200 bytes.
    for (int x : {-12, -3, 15, 19, 25}) {
        for (int y : {-5, 2, 6, 12, 20}) {
            os::Move(&port, x, y);
            os::Text(&port, "WM@#", 4);
        }
    }
    os::Move(&port, 2, 6);
    os::Text(&port, "  ", 2);  // JAM2 blanks clear their cells to pen 0
    for (int y = 0; y < 8; ++y)
        for (int x = 2; x < 18; ++x) EXPECT_EQ(pixels[y * 20 + x], 0) << x << "," << y;
    os::WriteChunkyPixels(&port, 0, 0, 19, 9, std::vector<uint8_t>(200, 3).data(), 20);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 3), 200);
}

}  // namespace
