// The GIF writer driven directly: every animation read back with giflib and
// shown as a viewer shows it must be the frames it was given, colour for
// colour.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>

#include "gif_decode.h"
#include "image_files.h"
#include "support/test_support.h"

namespace {

using Palette = std::array<uint32_t, 256>;

struct Frame {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels;
    const Palette* palette;
};

Palette grey_palette() {
    Palette p{};
    for (uint32_t i = 0; i < 256; ++i) p[i] = i * 0x010101u;
    return p;
}

// Another table, as a gamma key gives: most entries differ from the grey ones.
Palette bent_palette() {
    Palette p{};
    for (uint32_t i = 0; i < 256; ++i) p[i] = i << 16 | (255 - i) << 8 | i / 2;
    return p;
}

const Palette grey = grey_palette();
const Palette bent = bent_palette();

// A frame of the given size whose pixel (x, y) is value(x, y).
Frame make_frame(int32_t width, int32_t height, const Palette& palette,
                 const std::function<uint8_t(int32_t, int32_t)>& value) {
    Frame f{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height), &palette};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) f.pixels[static_cast<std::size_t>(y) * width + x] = value(x, y);
    return f;
}

uint8_t gradient(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 7 + y * 3); }

// Writes the frames as one animation and reads it back.
rtool::ShownGif write_and_show(const std::vector<Frame>& frames, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (!file) return {};
    std::string error;
    {
        GifStream gif(file);
        for (const Frame& f : frames)
            EXPECT_TRUE(gif.add_frame(FrameView{f.width, f.height, f.pixels.data(), f.palette->data()}, error))
                << error;
        EXPECT_TRUE(gif.finish(error)) << error;
    }
    std::fclose(file);
    return rtool::show_gif(path);
}

// Every frame shown exactly as rendered, each for the frame delay.
void expect_shown_as_rendered(const rtool::ShownGif& shown, const std::vector<Frame>& frames, const char* name) {
    ASSERT_EQ(shown.error, "") << name;
    ASSERT_EQ(shown.pictures.size(), frames.size()) << name;
    ASSERT_EQ(shown.width, frames[0].width) << name;
    ASSERT_EQ(shown.height, frames[0].height) << name;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        EXPECT_EQ(shown.frames[n].delay, gif_frame_delay) << name << " frame " << n + 1;
        const Frame& f = frames[n];
        for (std::size_t i = 0; i < f.pixels.size(); ++i)
            ASSERT_EQ(shown.pictures[n][i], (*f.palette)[f.pixels[i]] & 0xFFFFFFu)
                << name << " frame " << n + 1 << " pixel " << i % f.width << "," << i / f.width;
    }
}

TEST(RenderToolGif, EveryFrameIsShownInItsOwnColours) {
    auto moved = [](int32_t by) {
        return [by](int32_t x, int32_t y) { return static_cast<uint8_t>(gradient(x, y) + (x > by && x < by + 9 ? 90 : 0)); };
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    const std::vector<Case> cases = {
        {"still frames",
         {make_frame(40, 30, grey, gradient), make_frame(40, 30, grey, gradient), make_frame(40, 30, grey, gradient)}},
        // A palette change mid-run, held for two frames, then the first
        // palette again: the frames in between carry their own table.
        {"gamma change and back",
         {make_frame(40, 30, grey, moved(0)), make_frame(40, 30, grey, moved(3)), make_frame(40, 30, bent, moved(3)),
          make_frame(40, 30, bent, moved(6)), make_frame(40, 30, grey, moved(6)), make_frame(40, 30, grey, moved(9))}},
    };
    test::TempDir dir;
    for (const Case& c : cases) expect_shown_as_rendered(write_and_show(c.frames, dir.file("anim.gif")), c.frames, c.name);
}

}  // namespace
