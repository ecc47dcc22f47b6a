/*
 * Checks the text drawn over the picture, first as characters and then as pixels. The plain tests
 * look at the formatted strings alone, while the fixture tests draw into a uniformly filled bitmap
 * and find the text by which pixels changed. The frame rate test also relies on state carried from
 * one draw to the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/status.h"

namespace {

TEST(FpsText, FormatsAndCutsToTenCharacters) {
    const std::pair<double, const char*> cases[] = {
        {25.0, "fps:25.00 "}, {5.0, "fps:5.00  "}, {150.0, "fps:150.00"}, {1234.5, "fps:1234.5"},
        {1e300, "fps:100000"},
    };
    for (const auto& [fps, text] : cases) {
        // Ten characters plus the terminating zero: 5.0 is padded with two spaces, and 1234.50
        // loses its last digit.
        char out[11];
        format_fps_text(fps, out);
        EXPECT_STREQ(out, text);
    }
}

TEST(StatusText, LongTextsAreCutAt59Characters) {
    StatusLine status;
    set_status(status, "rotate=%1.1f", 1e200);
    EXPECT_EQ(std::strlen(status.status_text), 59u);
    EXPECT_EQ(status.remaining, 2.0);
    EXPECT_EQ(std::string(status.status_text, 9), "rotate=99");  // 1e200 is 9999...7e199 in binary
}

// A 320 x 256 frame filled with 100.
class OverlayTest : public ::testing::Test {
protected:
    // Rows of the bitmap that differ from the fill value 100.
    std::vector<int> changed_rows() const {
        std::vector<int> rows;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 320; ++x)
                if (bitmap->pixels[y * 320 + x] != 100) {
                    // One differing pixel settles the row, so rows are listed once and in
                    // ascending order; front() and back() are then the top and bottom edges.
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
    // Must stay declared before frame, which is initialised with this vector's data pointer.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(320 * 256, 100);
    Bitmap frame{320, 256, pixels.data()};
    Bitmap* bitmap = &frame;
    StatusLine status_line;
    FpsState fps_state;
    FrameStats frame_stats;
};

TEST_F(OverlayTest, StatusLineCoversRowsFourToEleven) {
    set_status(status_line, "Ombix");
    draw_status(status_line, frame);
    std::vector<int> rows = changed_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 4);
    EXPECT_EQ(rows.back(), 11);
    // Five cells from column 1: pen 255 on pen 0, nothing right of them.
    for (int y = 4; y <= 11; ++y) {
        EXPECT_EQ(bitmap->pixels[y * 320 + 0], 100);
        // Five cells of 8 pixels fill columns 1 to 40, so 41 is the first untouched one.
        EXPECT_EQ(bitmap->pixels[y * 320 + 41], 100);
        for (int x = 1; x < 41; ++x) {
            uint8_t p = bitmap->pixels[y * 320 + x];
            EXPECT_TRUE(p == 0 || p == 255) << x << "," << y;
        }
    }
}

TEST_F(OverlayTest, FrameRateTextAveragesFiveRates) {
    // Four times 0.01 s makes a frame of 0.04 s, hence 25 fps.
    frame_stats.stage_time[0] = 0.01;
    frame_stats.stage_time[1] = 0.01;
    frame_stats.stage_time[2] = 0.01;
    frame_stats.stage_time[3] = 0.01;
    draw_fps(fps_state, frame_stats, frame);
    EXPECT_DOUBLE_EQ(fps_state.fps_history[0], 25.0);
    EXPECT_DOUBLE_EQ(fps_state.fps_average, 5.0);  // the history starts with zeros
    // With five draws in all, every zero has left the average.
    for (int i = 0; i < 4; ++i) draw_fps(fps_state, frame_stats, frame);
    EXPECT_DOUBLE_EQ(fps_state.fps_average, 25.0);
    std::vector<int> rows = changed_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 256 - 16);
    EXPECT_EQ(rows.back(), 256 - 9);
    // Ten cells: columns 1 to 80.
    EXPECT_EQ(bitmap->pixels[(256 - 12) * 320 + 80], 0);
    EXPECT_EQ(bitmap->pixels[(256 - 12) * 320 + 81], 100);
}

}  // namespace
