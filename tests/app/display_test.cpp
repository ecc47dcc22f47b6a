/*
 * Checks the gamma palette, the opening, closing and reopening of the display, the frame buffer
 * allocator and the clipping of text. The display tests run a whole viewer on a headless host:
 * faults, requester answers and key events are set on the host first, then the display call runs,
 * and the test compares the viewer's state, the host's counters and the printed lines. Printed
 * text accumulates over a test, so an expected string covers all the opens and closes before it.
 * The palette, allocator and text tests call their functions directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/palette.h"
#include "host/text.h"
#include "support/test_support.h"
#include "support/viewer_fixture.h"

namespace {

// These are the lines one close prints. The second string has one line more, which appears once
// the opening has got as far as the screen buffers; a failure at the screen or the window still
// closes with the first.
const char* const close_nothing = "freescreenbuffers ...\ndone 0\ndone 1\ndone 2\n";
const char* const close_everything =
    "freescreenbuffers ...\nchangescreenbuffer done\ndone 0\ndone 1\ndone 2\n";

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
    // Results are truncated, not rounded: colour 64 at gamma 2.0 is 255 * (64/255)^(1/2) = 127.75,
    // and the table wants 127.
    for (const Case& c : cases)
        EXPECT_EQ(palette_channel(c.colour, c.gamma), c.value) << c.gamma << " / " << c.colour;
    // Gamma 1.0 must be exact for the whole range; a product that came out just under i would
    // truncate to i - 1.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(palette_channel(i, 1.0), static_cast<uint32_t>(i));
}

TEST(Palette, GammasAtOrBelowZeroStayInRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The exponent is 1/gamma, so these give infinite, huge, negative and NaN exponents.
    // Converting a double that is NaN or out of range to an integer is undefined, so the bounds
    // have to be applied before the conversion; NaN is expected to end as 0.
    for (double gamma : {0.0, -0.0, -1.0, -0.02, nan, 1e-300, -1e300}) {
        for (int i = 0; i < 256; ++i) EXPECT_LE(palette_channel(i, gamma), 255u) << gamma;
        EXPECT_EQ(palette_channel(128, nan), 0u);
    }
    EXPECT_EQ(palette_channel(128, -1.0), 255u);  // 0.5^-1 * 255 = 510, clamped
    EXPECT_EQ(palette_channel(0, -1.0), 255u);    // 0^-1 is infinite, clamped
}

// The three channels of a colour from their own gammas, red in the high byte.
TEST(Palette, ChannelsCombineIntoColours) {
    ViewerVars vars = builtin_vars;
    Palette palette{};
    make_palette(vars, palette);
    // Multiplying by 0x010101 copies the byte into all three channels, so 128 becomes 0x808080.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(palette.rgb[i], static_cast<uint32_t>(i) * 0x010101u) << i;
    vars.gamma_r = 2.0;
    vars.gamma_g = 0.5;
    vars.gamma_b = 3.0;
    make_palette(vars, palette);
    EXPECT_EQ(palette.rgb[1], (15u << 16) | (0u << 8) | 40u);
    // Blue is taken from palette_channel itself, so this line tests only that its value lands in
    // the low byte.
    EXPECT_EQ(palette.rgb[64], (127u << 16) | (16u << 8) | palette_channel(64, 3.0));
    EXPECT_EQ(palette.rgb[0], 0u);
    EXPECT_EQ(palette.rgb[255], 0xFFFFFFu);  // the text pen is white for any gamma
}

class DisplayTest : public ::testing::Test {
protected:
    std::string printed() const { return t.printed.text(); }
    // viewer and headless refer into t, so t has to be declared before them.
    test::TestViewer t;
    Viewer& viewer = t.viewer;
    host::HeadlessHost& headless = t.host;
};

TEST_F(DisplayTest, OpenLoadsThePaletteAndAnnouncesTheGammas) {
    // The gammas are changed before the opening because open_display builds the palette from them.
    viewer.settings.vars.gamma_r = 2.0;
    viewer.settings.vars.gamma_b = 0.5;
    uint32_t shown_colour = 0;
    headless.set_frame_sink([&](const Bitmap&, const Palette& palette) { shown_colour = palette.rgb[128]; });
    ASSERT_FALSE(open_display(viewer).failed());
    const uint32_t expected = (180u << 16) | (128u << 8) | 64u;
    EXPECT_EQ(viewer.display.palette.rgb[128], expected);
    EXPECT_STREQ(viewer.settings.status.status_text, "R-gamma:2.00 G-gamma:1.00 B-gamma:0.50");
    DisplayState& d = viewer.display;
    // Drawing goes to the buffer whose number stands first in scrbuf, which is 0 after an opening.
    EXPECT_EQ(d.scrbuf[0], 0);
    EXPECT_EQ(d.drawing_bitmap(), d.display->buffer(0));
    EXPECT_EQ(viewer.renderer.target.width, 320);
    EXPECT_EQ(viewer.renderer.target.height, 256);
    EXPECT_EQ(printed(), "");
    // Frames are shown through that palette.
    ASSERT_TRUE(d.display->show(d.scrbuf[0], d.palette));
    EXPECT_EQ(shown_colour, expected);
}

TEST_F(DisplayTest, CloseLinesWithNothingAndWithEverythingOpen) {
    // Closing a display that was never opened is allowed and still prints its lines.
    close_display(viewer);
    EXPECT_EQ(printed(), close_nothing);
    ASSERT_FALSE(open_display(viewer).failed());
    close_display(viewer);
    EXPECT_EQ(printed(), std::string(close_nothing) + close_everything);
    EXPECT_EQ(headless.counters().wait_refresh, 2u);
    EXPECT_FALSE(viewer.display.is_open());
    // Closing clears the pointers as well as freeing the memory, so a later close finds nothing to
    // free again.
    EXPECT_EQ(viewer.renderer.target.chunkybuf1, nullptr);
    EXPECT_EQ(viewer.display.depth, nullptr);
}

// Each step of the opening fails with its own message; closing afterwards
// releases what was made, with the lines of what there was.
TEST_F(DisplayTest, OpenFailuresReturnTheirMessage) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*fail)(host::HeadlessHost& host, ViewerVars& vars);
        const char* message;
        std::string detail;
        std::string printed;  // by the opening and the close after it
    };
    // The rows follow the order of the opening. A width of 0 stops at the frame buffers, before
    // any screen exists. 8192 x 16 is only 131072 pixels, so its buffers are allocated and the
    // screen refuses it; the message is the same as for a failed screen, and only the detail tells
    // them apart. The last row fails after the screen and window are open, so its close prints the
    // longer lines, after one the opening printed itself.
    const Case cases[] = {
        {"zero width", [](host::HeadlessHost&, ViewerVars& v) { v.width = 0; },
         "Couldn't allocate *chunkybuf1 memory\n", "", close_nothing},
        {"frame too wide", [](host::HeadlessHost&, ViewerVars& v) { v.width = 8192; v.height = 16; },
         "Couldn't open screen\n", "a frame of 8192 x 16 pixels is outside 16 .. 4096 in each direction",
         close_nothing},
        {"screen", [](host::HeadlessHost& h, ViewerVars&) { h.fail_screen(); }, "Couldn't open screen\n",
         "the headless backend was told to fail", close_nothing},
        {"window", [](host::HeadlessHost& h, ViewerVars&) { h.fail_window(); }, "Couldn't open window\n",
         "the headless backend was told to fail", close_nothing},
        {"second screen buffer", [](host::HeadlessHost& h, ViewerVars&) { h.fail_screen_buffer(1); },
         "AllocScreenBuffer() failed", "", std::string("AllocScreenBuffer() failed\n") + close_everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new viewer for each row keeps a fault or a printed line from reaching the next one.
        test::TestViewer fresh;
        c.fail(fresh.host, fresh.viewer.settings.vars);
        Status status = open_display(fresh.viewer);
        EXPECT_TRUE(status.failed());
        EXPECT_EQ(status.message(), c.message);
        EXPECT_EQ(status.exit_code(), 20);
        EXPECT_EQ(status.detail(), c.detail);
        close_display(fresh.viewer);
        EXPECT_EQ(fresh.printed.text(), c.printed);
        EXPECT_FALSE(fresh.viewer.display.is_open());
        EXPECT_EQ(fresh.viewer.display.chunky_a, nullptr);
    }
}

TEST_F(DisplayTest, ChooseDisplayReopensAtTheChosenSize) {
    ASSERT_FALSE(open_display(viewer).failed());
    headless.push_screenmode_answer(host::DisplayMode{0x00200002, 640, 480});
    ASSERT_FALSE(choose_display(viewer).failed());
    EXPECT_NE(printed().find("display parameters: 0x00200002, 640, 480\n"), std::string::npos);
    EXPECT_EQ(viewer.settings.vars.mode_id, 0x00200002u);
    EXPECT_EQ(viewer.renderer.target.width, 640);
    EXPECT_EQ(viewer.renderer.target.height, 480);
    EXPECT_EQ(viewer.display.drawing_bitmap()->width, 640);
    // Every buffer can take a whole frame of the new size.
    std::memset(viewer.renderer.target.chunkybuf1, 1, 640 * 480);
    std::memset(viewer.renderer.target.chunkybuf2, 1, 640 * 480);
    // The depth buffer has two bytes a pixel, so it needs 614400 bytes here, where a 320 x 256
    // display has only 163840.
    std::memset(viewer.renderer.target.zbuf, 1, 640 * 480 * 2);
    // Cancel keeps the mode and size in use.
    headless.push_screenmode_answer(host::DisplayMode{0, 400, 300}, false);
    ASSERT_FALSE(choose_display(viewer).failed());
    EXPECT_EQ(viewer.renderer.target.width, 640);
    EXPECT_EQ(viewer.settings.vars.mode_id, 0x00200002u);
    // Without a requester nothing is printed and the size stays.
    headless.fail_requesters();
    // The length printed so far marks where the output of the next call begins.
    std::string before = printed();
    ASSERT_FALSE(choose_display(viewer).failed());
    EXPECT_EQ(viewer.renderer.target.width, 640);
    EXPECT_EQ(printed().substr(before.size()), close_everything);
    // One opening by the test and one by each of the three choose_display calls: the display is
    // closed and opened again even when the answer is Cancel or no requester appears.
    EXPECT_EQ(headless.counters().displays_opened, 4u);
    // The attempt that failed to show a requester is not counted.
    EXPECT_EQ(headless.counters().screenmode_requests, 2u);
}

// Through the loop: the "m" key, then Cancel in the requester. The display
// opens again with the mode and size it had, and the line shows them.
TEST_F(DisplayTest, CancelInTheScreenModeRequesterKeepsTheModeAndSize) {
    // Mode and size differ from those in the cancelled answer, so taking over even one of its
    // fields would show.
    viewer.settings.vars.mode_id = 0x00100003;
    viewer.settings.vars.width = 400;
    viewer.settings.vars.height = 300;
    viewer.settings.vars.obj_style = 7;  // draws nothing
    ASSERT_FALSE(open_display(viewer).failed());
    headless.push_event(1, test::key('m'));
    headless.push_screenmode_answer(host::DisplayMode{0, 640, 480}, false);
    LoopFlags flags;
    ASSERT_FALSE(frame_iteration(viewer, flags).failed());
    // The closing lines come first because the old display is gone before the parameters are
    // reported.
    EXPECT_EQ(printed(), std::string(close_everything) + "display parameters: 0x00100003, 400, 300\n");
    EXPECT_EQ(viewer.settings.vars.mode_id, 0x00100003u);
    EXPECT_EQ(viewer.settings.vars.width, 400);
    EXPECT_EQ(viewer.settings.vars.height, 300);
    ASSERT_TRUE(viewer.display.is_open());
    EXPECT_EQ(viewer.renderer.target.width, 400);
    EXPECT_EQ(viewer.renderer.target.height, 300);
    EXPECT_EQ(viewer.display.drawing_bitmap()->height, 300);
    EXPECT_EQ(headless.counters().displays_opened, 2u);
    EXPECT_FALSE(flags.mode_request);
    EXPECT_FALSE(flags.quit);
}

// The buffers a reopened display starts with are black, whatever the memory
// held before (a frame, the status text): nothing stale reaches the first
// frames, which the fade and blur backgrounds build on.
TEST_F(DisplayTest, ReopenedBuffersStartBlack) {
    ASSERT_FALSE(open_display(viewer).failed());
    const std::size_t pixels = 320 * 256;
    // Freed memory can come back from the allocator with its old bytes, so the buffers are dirtied
    // and reopened several times.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::memset(viewer.renderer.target.chunkybuf1, 0x5a, pixels);
        std::memset(viewer.renderer.target.chunkybuf2, 0x5a, pixels);
        std::memset(viewer.renderer.target.zbuf, 0x5a, pixels * 2);
        std::memset(viewer.display.drawing_bitmap()->pixels, 0x5a, pixels);
        // Cancel keeps the size, so the new buffers ask for blocks as large as those just freed,
        // where reuse is likeliest.
        headless.push_screenmode_answer(host::DisplayMode{0, 320, 256}, false);
        ASSERT_FALSE(choose_display(viewer).failed());
        // Twice the pixel count, because the same zeros are also compared with the two-byte depth
        // buffer.
        const std::vector<uint8_t> black(pixels * 2, 0);
        EXPECT_EQ(std::memcmp(viewer.renderer.target.chunkybuf1, black.data(), pixels), 0);
        EXPECT_EQ(std::memcmp(viewer.renderer.target.chunkybuf2, black.data(), pixels), 0);
        EXPECT_EQ(std::memcmp(viewer.renderer.target.zbuf, black.data(), pixels * 2), 0);
        for (int b = 0; b < host::screen_buffer_count; ++b)
            EXPECT_EQ(std::memcmp(viewer.display.display->buffer(b)->pixels, black.data(), pixels), 0);
    }
}

TEST(FrameBuffers, AllocationRefusesAbsurdSizes) {
    EXPECT_EQ(alloc_frame_buffer(0, 256, 1), nullptr);
    EXPECT_EQ(alloc_frame_buffer(320, -1, 1), nullptr);
    // The limit is on the pixel count: 4096 x 4096 is accepted below, and one more column is
    // refused.
    EXPECT_EQ(alloc_frame_buffer(4097, 4096, 1), nullptr);
    // In 32 bits this product would wrap to 1 pixel and pass any upper limit, so the size has to
    // be checked in a wider type or before multiplying.
    EXPECT_EQ(alloc_frame_buffer(INT32_MAX, INT32_MAX, 2), nullptr);
    void* largest = alloc_frame_buffer(4096, 4096, 2);
    EXPECT_NE(largest, nullptr);
    std::free(largest);
    void* wide = alloc_frame_buffer(65536, 16, 1);  // 1 M pixels: allocated, the screen refuses it
    EXPECT_NE(wide, nullptr);
    std::free(wide);
}

TEST(TextDrawing, ClipsToTheBitmap) {
    // The fill of 7 is neither the background pen 0 nor the text pen 255, so untouched pixels stay
    // recognisable.
    std::vector<uint8_t> pixels(20 * 10, 7);
    Bitmap bitmap{20, 10, pixels.data()};
    // Cells reaching past every edge; nothing may land outside the 200 bytes.
    for (int x : {-12, -3, 15, 19, 25})
        for (int y : {-5, 2, 6, 12, 20}) host::draw_text(bitmap, x, y, "WM@#", 4);
    host::draw_text(bitmap, 2, 6, "  ", 2);  // blanks clear their cells to pen 0
    // A character cell is 8 x 8 and y is the baseline, six rows below the top of the cell: two
    // blanks at (2, 6) clear columns 2 to 17 of rows 0 to 7, including what the earlier text left
    // there.
    for (int y = 0; y < 8; ++y)
        for (int x = 2; x < 18; ++x) EXPECT_EQ(pixels[y * 20 + x], 0) << x << "," << y;
    for (uint8_t p : pixels) EXPECT_TRUE(p == 0 || p == 255 || p == 7);
}

}  // namespace
