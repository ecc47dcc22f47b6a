// The GIF animations: every one read back with giflib and shown as a viewer
// shows it must be the rendered frames, colour for colour, each frame after
// the first holding only what changed.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <array>
#include <cstdio>
#include <functional>

#include "gif_decode.h"
#include "image_files.h"
#include "render_tool.h"

namespace {

using Palette = std::array<uint32_t, 256>;
using Picture = std::vector<uint32_t>;  // 0xRRGGBB per pixel

struct Frame {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels;
    Palette palette;

    FrameView view() const { return FrameView{width, height, pixels.data(), palette.data()}; }
    Picture picture() const {
        Picture p(pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) p[i] = palette[pixels[i]] & 0xFFFFFFu;
        return p;
    }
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

// Entries i and i + 128 show the same colour.
Palette twin_palette() {
    Palette p{};
    for (uint32_t i = 0; i < 256; ++i) p[i] = (i & 127) * 0x020202u;
    return p;
}

const Palette grey = grey_palette();

using Pattern = std::function<uint8_t(int32_t, int32_t)>;

Frame make_frame(int32_t width, int32_t height, const Palette& palette, const Pattern& value) {
    Frame f{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height), palette};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) f.pixels[static_cast<std::size_t>(y) * width + x] = value(x, y);
    return f;
}

uint8_t gradient(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 7 + y * 3); }

// The gradient with a bright bar of nine columns from column `at` on.
Pattern bar_at(int32_t at) {
    return [at](int32_t x, int32_t y) {
        return static_cast<uint8_t>(gradient(x, y) + (x >= at && x < at + 9 ? 90 : 0));
    };
}

// The gradient, one brighter where `where` holds.
Pattern gradient_but(const std::function<bool(int32_t, int32_t)>& where) {
    return [where](int32_t x, int32_t y) { return static_cast<uint8_t>(gradient(x, y) + where(x, y)); };
}

// A flat frame of value 10 with one other value at (3, 2).
Pattern flat_but_one(uint8_t value) {
    return [value](int32_t x, int32_t y) { return x == 3 && y == 2 ? value : uint8_t{10}; };
}

// Every value 0..255 once in the top-left 16 x 16 block, shifted by `shift`;
// the rest of the frame stays 7.
Pattern block_of_all_values(int shift) {
    return [shift](int32_t x, int32_t y) {
        return static_cast<uint8_t>(x < 16 && y < 16 ? y * 16 + x + shift : 7);
    };
}

std::vector<Picture> pictures_of(const std::vector<Frame>& frames) {
    std::vector<Picture> pictures;
    for (const Frame& f : frames) pictures.push_back(f.picture());
    return pictures;
}

void write_gif(const std::vector<Frame>& frames, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    {
        GifStream gif(file);
        for (const Frame& f : frames) {
            Status added = gif.add_frame(f.view());
            EXPECT_FALSE(added.failed()) << added.message();
        }
        Status finished = gif.finish();
        EXPECT_FALSE(finished.failed()) << finished.message();
    }
    std::fclose(file);
}

// The animation shows exactly the given pictures, each for the frame delay.
void expect_shows(const rtool::ShownGif& shown, const std::vector<Picture>& pictures, int32_t width,
                  const std::string& name) {
    ASSERT_EQ(shown.error, "") << name;
    ASSERT_EQ(shown.pictures.size(), pictures.size()) << name;
    ASSERT_EQ(shown.width, width) << name;
    for (std::size_t n = 0; n < pictures.size(); ++n) {
        EXPECT_EQ(shown.frames[n].delay, gif_frame_delay) << name << " frame " << n + 1;
        EXPECT_EQ(shown.frames[n].disposal, DISPOSE_DO_NOT) << name << " frame " << n + 1;
        ASSERT_EQ(shown.pictures[n].size(), pictures[n].size()) << name;
        for (std::size_t i = 0; i < pictures[n].size(); ++i)
            ASSERT_EQ(shown.pictures[n][i], pictures[n][i])
                << name << " frame " << n + 1 << " pixel " << i % width << "," << i / width;
    }
}

bool same_rect(const rtool::GifFrameInfo& f, int left, int top, int width, int height) {
    return f.left == left && f.top == top && f.width == width && f.height == height;
}

TEST(RenderToolGif, EveryFrameIsShownInItsOwnColoursAndHoldsOnlyWhatChanged) {
    using Frames = std::vector<rtool::GifFrameInfo>;
    struct Case {
        std::string name;
        std::vector<Frame> frames;
        // What the images must look like besides showing the right picture.
        std::function<void(const Frames&)> shape;
    };
    const Palette bent = bent_palette();
    const Palette twin = twin_palette();
    Palette red_top = grey;
    red_top[255] = 0xFF0000;
    auto twin_flipped = [](int32_t x, int32_t y) { return static_cast<uint8_t>(gradient(x, y) ^ 128); };
    auto corner = [](int32_t x, int32_t y) { return x == 96 && y == 60; };
    auto corner_and_left_column = [](int32_t x, int32_t y) { return (x == 96 && y == 60) || x == 0; };
    const std::vector<Case> cases = {
        {"still frames",
         {make_frame(40, 30, grey, gradient), make_frame(40, 30, grey, gradient), make_frame(40, 30, grey, gradient)},
         [](const Frames& f) {
             EXPECT_TRUE(same_rect(f[0], 0, 0, 40, 30));
             // A frame without change is still a frame: one transparent pixel.
             EXPECT_TRUE(same_rect(f[1], 0, 0, 1, 1));
             EXPECT_TRUE(same_rect(f[2], 0, 0, 1, 1));
         }},
        {"moving bar",
         {make_frame(40, 30, grey, bar_at(0)), make_frame(40, 30, grey, bar_at(3)), make_frame(40, 30, grey, bar_at(6)),
          make_frame(40, 30, grey, bar_at(31))},
         [](const Frames& f) {
             EXPECT_TRUE(same_rect(f[1], 0, 0, 12, 30));
             EXPECT_TRUE(same_rect(f[2], 3, 0, 12, 30));
             EXPECT_TRUE(same_rect(f[3], 6, 0, 34, 30));
             for (std::size_t n = 1; n < f.size(); ++n) EXPECT_GE(f[n].transparent, 0) << n;
         }},
        // A palette change mid-run, held for two frames, then the first
        // palette again.
        {"gamma change and back",
         {make_frame(40, 30, grey, bar_at(0)), make_frame(40, 30, grey, bar_at(3)), make_frame(40, 30, bent, bar_at(3)),
          make_frame(40, 30, bent, bar_at(6)), make_frame(40, 30, grey, bar_at(6)),
          make_frame(40, 30, grey, bar_at(9))},
         [](const Frames& f) {
             EXPECT_TRUE(f[2].own_colours);
             EXPECT_TRUE(same_rect(f[2], 0, 0, 40, 30));  // every pixel looks different
             EXPECT_TRUE(f[3].own_colours);
             EXPECT_TRUE(same_rect(f[3], 3, 0, 12, 30));
             EXPECT_FALSE(f[4].own_colours);
             EXPECT_FALSE(f[5].own_colours);
         }},
        {"odd size, changes at the edges",
         {make_frame(97, 61, grey, gradient),
          make_frame(97, 61, grey, gradient_but(corner)),
          make_frame(97, 61, grey, gradient_but(corner_and_left_column))},
         [](const Frames& f) {
             EXPECT_TRUE(same_rect(f[1], 96, 60, 1, 1));
             EXPECT_TRUE(same_rect(f[2], 0, 0, 1, 61));
         }},
        // Every value changes to every other one: none is left for
        // transparency. Then all but one pixel change and one value is free.
        {"a changed rectangle of all 256 values",
         {make_frame(20, 18, grey, block_of_all_values(1)), make_frame(20, 18, grey, block_of_all_values(0)),
          make_frame(20, 18, grey, [](int32_t x, int32_t y) {
              return static_cast<uint8_t>(x < 16 && y < 16 ? y * 16 + x + (x || y) : 7);
          })},
         [](const Frames& f) {
             EXPECT_TRUE(same_rect(f[1], 0, 0, 16, 16));
             EXPECT_EQ(f[1].transparent, NO_TRANSPARENT_COLOR);
             EXPECT_TRUE(same_rect(f[2], 0, 0, 16, 16));
             EXPECT_GE(f[2].transparent, 0);
         }},
        // A table that differs from the global one only in an entry the
        // frame does not write needs no table of its own; writing that entry
        // does.
        {"a new table where it is not used",
         {make_frame(24, 20, grey, flat_but_one(10)), make_frame(24, 20, red_top, flat_but_one(20)),
          make_frame(24, 20, red_top, flat_but_one(255))},
         [](const Frames& f) {
             EXPECT_TRUE(same_rect(f[1], 3, 2, 1, 1));
             EXPECT_FALSE(f[1].own_colours);
             EXPECT_TRUE(f[2].own_colours);
         }},
        // Other indices showing the same colours: nothing to draw.
        {"the same colours through other indices",
         {make_frame(24, 20, twin, gradient), make_frame(24, 20, twin, twin_flipped),
          make_frame(24, 20, twin, gradient_but([](int32_t x, int32_t y) { return x == 5 && y == 4; }))},
         [](const Frames& f) {
             EXPECT_TRUE(same_rect(f[1], 0, 0, 1, 1));
             EXPECT_TRUE(same_rect(f[2], 5, 4, 1, 1));
         }},
    };
    rtool::Scene scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scene.file("anim.gif");
        write_gif(c.frames, path);
        rtool::ShownGif shown = rtool::show_gif(path);
        expect_shows(shown, pictures_of(c.frames), c.frames[0].width, c.name);
        if (shown.frames.size() == c.frames.size()) c.shape(shown.frames);
    }
}

// f<n><extension>, the numbered files of a run.
std::string numbered(int n, const char* extension) {
    std::string name = "f";
    name += std::to_string(n);
    name += extension;
    return name;
}

// A run rendered as numbered PGM files (the indices), as numbered PNG files
// (each frame's colour table) and as the animation anim.gif, which must show
// exactly those frames.
struct RenderedRun {
    std::vector<Frame> frames;
    rtool::ShownGif shown;
};

RenderedRun render_three_ways(const rtool::Scene& scene, std::vector<std::string> args, int frames,
                              int32_t width, int32_t height) {
    args.insert(args.end(), {"--size", std::to_string(width) + "x" + std::to_string(height), "--frames",
                             std::to_string(frames), "--out"});
    RenderedRun run;
    for (const char* out : {"f%d.pgm", "f%d.png", "anim.gif"}) {
        args.push_back(out);
        test::ChildResult result = scene.run(args);
        EXPECT_EQ(result.exit_code, 0) << out << "\n" << result.err;
        args.pop_back();
    }
    for (int n = 1; n <= frames; ++n) {
        Frame f{width, height, rtool::pgm_pixels(scene.file(numbered(n, ".pgm")), width, height), {}};
        std::string table = rtool::png_chunk(test::read_file(scene.file(numbered(n, ".png"))), "PLTE");
        EXPECT_EQ(table.size(), 768u);
        for (std::size_t i = 0; i < 256 && 3 * i + 2 < table.size(); ++i)
            f.palette[i] = static_cast<uint32_t>(static_cast<uint8_t>(table[3 * i])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(table[3 * i + 1])) << 8 |
                           static_cast<uint8_t>(table[3 * i + 2]);
        run.frames.push_back(f);
    }
    run.shown = rtool::show_gif(scene.file("anim.gif"));
    expect_shows(run.shown, pictures_of(run.frames), width, "anim.gif");
    return run;
}

// The size of the same frames each written whole, one image after another,
// in the first frame's table; -1 when a frame has another table.
long whole_frames_size(const std::vector<Frame>& frames, const std::string& path) {
    for (const Frame& f : frames)
        if (f.palette != frames[0].palette) return -1;
    int code = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &code);
    if (!gif) return -1;
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = frames[0].palette[i];
        global->Colors[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                             static_cast<GifByteType>(c)};
    }
    bool ok = EGifPutScreenDesc(gif, frames[0].width, frames[0].height, 8, 0, global) == GIF_OK;
    GifFreeMapObject(global);
    for (const Frame& f : frames) {
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, gif_frame_delay, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        const int length = static_cast<int>(EGifGCBToExtension(&control, extension));
        std::vector<GifPixelType> pixels(f.pixels.begin(), f.pixels.end());
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, f.width, f.height, false, nullptr) == GIF_OK &&
             EGifPutLine(gif, pixels.data(), static_cast<int>(pixels.size())) == GIF_OK;
    }
    ok = EGifCloseFile(gif, &code) == GIF_OK && ok;
    return ok ? static_cast<long>(test::read_file(path).size()) : -1;
}

TEST(RenderToolGif, ARenderedSpinIsShownExactlyAndIsSmallerThanWholeFrames) {
    rtool::Scene scene;
    RenderedRun run = render_three_ways(scene, {"--style", "3", "--rotate", "6"}, 12, 120, 90);
    long whole = whole_frames_size(run.frames, scene.file("whole.gif"));
    ASSERT_GT(whole, 0);
    long spin = static_cast<long>(test::read_file(scene.file("anim.gif")).size());
    EXPECT_LT(spin, whole) << "the spin takes " << spin << " bytes, its frames written whole " << whole;
}

TEST(RenderToolGif, ScriptedGammaChangesAreShownInTheirColours) {
    rtool::Scene scene;
    // Red up twice, then all back to 1.0, then blue down; the cube turns.
    test::write_file(scene.file("gamma.script"), "3 key 4\n4 key 4\n6 key 0\n8 key 3\n");
    RenderedRun run = render_three_ways(scene, {"--rotate", "4", "--input", "gamma.script"}, 9, 97, 61);
    int tables = 0, changes = 0;
    for (std::size_t n = 1; n < run.frames.size(); ++n) {
        tables += run.shown.frames.size() == run.frames.size() && run.shown.frames[n].own_colours;
        changes += run.frames[n].palette != run.frames[n - 1].palette;
    }
    EXPECT_GE(changes, 3) << "the script changes the palette";
    EXPECT_GT(tables, 0) << "no frame carries its own colours";
}

}  // namespace
