// The key table over the frame: a solid panel, whole entries that fit the
// frame, pages where the frame is too small for one, and the keys that page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/display.h"
#include "app/input.h"
#include "app/key_help.h"
#include "support/viewer_fixture.h"

namespace {

// Whether some line of the layout names the entry: its keys first, or its
// brief line.
bool shows_entry(const KeyHelpLayout& layout, const KeyHelp& entry) {
    for (const std::vector<KeyHelpLine>& page : layout.pages)
        for (const KeyHelpLine& line : page)
            if (line.text.rfind(entry.keys, 0) == 0 || (entry.brief && line.text == entry.brief)) return true;
    return false;
}

TEST(KeyHelp, EveryEntryFitsTheFrameOnASolidPanel) {
    const struct {
        int32_t width, height;
        std::size_t pages;
        int32_t columns;  // columns in use
    } cases[] = {
        {320, 256, 1, 1},
        {160, 128, 3, 1},  // brief lines, three pages
        {640, 160, 1, 2},  // two columns side by side
        {97, 61, 0, 0},    // folded lines, many pages (not counted)
        {1280, 1024, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const KeyHelpLayout layout = layout_key_help(c.width, c.height);
        ASSERT_FALSE(layout.pages.empty());
        int32_t columns = 0;
        for (const KeyHelpLine& line : layout.pages[0]) columns = std::max(columns, line.column + 1);
        if (c.pages != 0) {
            EXPECT_EQ(layout.pages.size(), c.pages);
            EXPECT_EQ(columns, c.columns);
        }
        for (std::size_t i = 0; i < key_help_count; ++i) EXPECT_TRUE(shows_entry(layout, key_help[i])) << key_help[i].keys;

        for (std::size_t page = 0; page < layout.pages.size(); ++page) {
            SCOPED_TRACE(page);
            // Every line in the frame, below the status line.
            for (const KeyHelpLine& line : layout.pages[page]) {
                const int32_t right = 1 + line.column * (layout.column_chars + 1) * 8 +
                                      static_cast<int32_t>(line.text.size()) * 8;
                EXPECT_LE(right, c.width) << line.text;
                EXPECT_LE(12 + (line.row + 1) * 8, c.height) << line.text;
            }
            // Drawn over a picture of pen 100: the pixels it changed form one
            // rectangle without a pixel of the picture left inside it.
            std::vector<uint8_t> pixels(static_cast<std::size_t>(c.width * c.height), 100);
            Bitmap frame{c.width, c.height, pixels.data()};
            draw_key_help(frame, static_cast<int>(page));
            int32_t top = c.height, bottom = -1, left = c.width, right = -1;
            for (int32_t y = 0; y < c.height; ++y)
                for (int32_t x = 0; x < c.width; ++x)
                    if (pixels[static_cast<std::size_t>(y * c.width + x)] != 100) {
                        top = std::min(top, y), bottom = std::max(bottom, y);
                        left = std::min(left, x), right = std::max(right, x);
                    }
            ASSERT_GE(bottom, top);
            EXPECT_GE(top, 11);  // the status line's rows stay free
            int32_t picture_left = 0;
            for (int32_t y = top; y <= bottom; ++y)
                for (int32_t x = left; x <= right; ++x)
                    picture_left += pixels[static_cast<std::size_t>(y * c.width + x)] == 100;
            EXPECT_EQ(picture_left, 0);
        }
    }
}

// The widths the layouts are made for: a full line fits 320 pixels, a brief
// one 160 (an entry without its brief line would be folded there, and the
// table at 160 x 128 would need more pages).
TEST(KeyHelp, EveryEntryFitsItsColumnsAndHasABriefLine) {
    for (std::size_t i = 0; i < key_help_count; ++i) {
        const KeyHelp& entry = key_help[i];
        SCOPED_TRACE(entry.keys);
        EXPECT_LE(std::strlen(entry.keys), 11u);
        EXPECT_LE(std::strlen(entry.effect), 27u);
        ASSERT_NE(entry.brief, nullptr);
        EXPECT_LE(std::strlen(entry.brief), 18u);
    }
}

TEST(KeyHelp, TooSmallAFrameDrawsNothing) {
    std::vector<uint8_t> pixels(16 * 16, 100);
    Bitmap frame{16, 16, pixels.data()};
    EXPECT_TRUE(layout_key_help(16, 16).pages.empty());
    draw_key_help(frame, 0);
    EXPECT_EQ(pixels, std::vector<uint8_t>(16 * 16, 100));
}

// A help key turns to the next page; on the last page, or any other key,
// takes the help away and does nothing else.
TEST(KeyHelp, HelpKeysTurnThePagesOtherKeysTakeItAway) {
    const struct {
        int32_t width, height;
        std::vector<host::InputEvent> keys;
        std::vector<int> page_after;  // -1: the help is gone
        int32_t clear_style;
    } cases[] = {
        {160, 128, {test::key('h'), test::key('?'), test::key('h'), test::key('?')}, {0, 1, 2, -1}, 0},
        {160, 128,
         {test::raw(host::raw_f1), test::raw(host::raw_help), test::raw(host::raw_f1), test::raw(host::raw_help)},
         {0, 1, 2, -1},
         0},
        {160, 128, {test::key('h'), test::key('b'), test::key('b')}, {0, -1, -1}, 1},
        {320, 256, {test::key('?'), test::key('h')}, {0, -1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " after " +
                     std::to_string(c.keys.size()) + " keys");
        test::TestViewer t;
        t.viewer.settings.vars.width = c.width;
        t.viewer.settings.vars.height = c.height;
        ASSERT_FALSE(open_display(t.viewer).failed());
        LoopFlags flags;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            ASSERT_FALSE(handle_event(t.viewer, c.keys[i], flags).failed());
            EXPECT_EQ(t.viewer.settings.help_shown ? t.viewer.settings.help_page : -1, c.page_after[i]) << i;
        }
        EXPECT_EQ(t.viewer.settings.vars.clear_style, c.clear_style);
        EXPECT_FALSE(flags.quit);
    }
}

}  // namespace
