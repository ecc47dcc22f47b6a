#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/frame_loop.h"
#include "core/status.h"
#include "core/vars.h"
#include "display/display.h"
#include "render/target.h"
#include "support/test_support.h"

namespace {

TEST(FpsText, FormatsAndCutsToTenCharacters) {
    const std::pair<double, const char*> cases[] = {
        {25.0, "fps:25.00 "}, {5.0, "fps:5.00  "}, {150.0, "fps:150.00"}, {1234.5, "fps:1234.5"},
        {1e300, "fps:100000"},
    };
    for (const auto& [fps, text] : cases) {
        char out[11];
        format_fps_text(fps, out);
        EXPECT_STREQ(out, text);
    }
}

TEST(StatusText, LongTextsAreCutAt59Characters) {
    test::reset_everything();
    viewer_vars.rotate_speed = 1e200;
    set_status("rotate=%1.1f", viewer_vars.rotate_speed);
    EXPECT_EQ(std::strlen(status_line.status_text), 59u);
    EXPECT_EQ(status_line.remaining, 2.0);
    EXPECT_EQ(std::string(status_line.status_text, 9), "rotate=99");  // 1e200 is 9999...7e199 in binary
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_everything();
        open_display();
        bitmap = display_state.rport.BitMap;
        std::memset(bitmap->pixels, 100, 320 * 256);
    }
    void TearDown() override { test::reset_everything(); }
    // Rows of the bitmap that differ from the fill value 100.
    std::vector<int> changed_rows() const {
        std::vector<int> rows;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 320; ++x)
                if (bitmap->pixels[y * 320 + x] != 100) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
    os::BitMap* bitmap = nullptr;
};

TEST_F(OverlayTest, StatusLineCoversRowsFourToEleven) {
    set_status("Ombix");
    draw_status();
    std::vector<int> rows = changed_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 4);
    EXPECT_EQ(rows.back(), 11);
    // Five cells from column 1: pen 255 on pen 0, nothing right of them.
    for (int y = 4; y <= 11; ++y) {
        EXPECT_EQ(bitmap->pixels[y * 320 + 0], 100);
        EXPECT_EQ(bitmap->pixels[y * 320 + 41], 100);
        for (int x = 1; x < 41; ++x) {
            uint8_t p = bitmap->pixels[y * 320 + x];
            EXPECT_TRUE(p == 0 || p == 255) << x << "," << y;
        }
    }
}

TEST_F(OverlayTest, FrameRateTextAveragesFiveRates) {
    frame_stats.stage_time[0] = 0.01;
    frame_stats.stage_time[1] = 0.01;
    frame_stats.stage_time[2] = 0.01;
    frame_stats.stage_time[3] = 0.01;
    draw_fps();
    EXPECT_DOUBLE_EQ(fps_state.fps_history[0], 25.0);
    EXPECT_DOUBLE_EQ(fps_state.fps_average, 5.0);  // the history starts with zeros
    for (int i = 0; i < 4; ++i) draw_fps();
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
