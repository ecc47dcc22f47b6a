// ombix-render's image files: each format read back, numbered patterns, the
// palette, atomic writing and write errors.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/palette.h"
#include "render_tool.h"

namespace {

using rtool::be32;
using rtool::png_chunk;

uint32_t le16(const std::string& bytes, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

std::string as_string(const std::vector<uint8_t>& pixels) { return std::string(pixels.begin(), pixels.end()); }

TEST(RenderToolOutput, PgmHoldsTheRawPixelsOfTheLastFrame) {
    rtool::Scene scene;
    test::ChildResult result = scene.run({"--size", "64x48", "--style", "3", "--out", "x.pgm"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::vector<uint8_t> pixels = rtool::pgm_pixels(scene.file("x.pgm"), 64, 48);
    ASSERT_EQ(pixels.size(), 64u * 48u);
    // The lit cube in the middle over a cleared background.
    EXPECT_EQ(pixels[0], 0);
    EXPECT_GT(pixels[24 * 64 + 32], 0);
    // Standard output stays clean; statistics and progress lines are on
    // standard error.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("number of frames: 2\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("freescreenbuffers ...\n"), std::string::npos);
    EXPECT_EQ(scene.outputs(), std::vector<std::string>{"x.pgm"});
}

TEST(RenderToolOutput, PngIsAPaletteImageWithTheGammaPaletteAndTheSamePixels) {
    rtool::Scene scene;
    const double gamma[3] = {2.0, 1.0, 0.45};
    ASSERT_EQ(scene.run({"--size", "80x60", "--gamma", "2,1,0.45", "--out", "x.png"}).exit_code, 0);
    ASSERT_EQ(scene.run({"--size", "80x60", "--out", "x.pgm"}).exit_code, 0);
    std::string png = test::read_file(scene.file("x.png"));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::string header = png_chunk(png, "IHDR");
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(be32(header, 0), 80u);
    EXPECT_EQ(be32(header, 4), 60u);
    EXPECT_EQ(header[8], 8);   // bits per index
    EXPECT_EQ(header[9], 3);   // palette colour
    std::string palette = png_chunk(png, "PLTE");
    ASSERT_EQ(palette.size(), 768u);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(static_cast<uint8_t>(palette[3 * i + c]), palette_channel(i, gamma[c])) << i << "/" << c;

    // The gamma bends only the palette: the indices are the PGM's values.
    std::string pgm = as_string(rtool::pgm_pixels(scene.file("x.pgm"), 80, 60));
    rtool::Scene plain;
    ASSERT_EQ(plain.run({"--size", "80x60", "--out", "plain.png"}).exit_code, 0);
    std::string grey = rtool::decode(plain.file("plain.png"));
    if (grey.empty()) GTEST_SKIP() << "ImageMagick's convert is not available to decode the PNG";
    EXPECT_TRUE(grey == pgm) << "decoded PNG differs from the PGM";
}

TEST(RenderToolOutput, GifIsALoopingAnimationOfEveryFrame) {
    rtool::Scene scene;
    ASSERT_EQ(scene.run({"--size", "48x40", "--frames", "4", "--rotate", "40", "--out", "anim.gif"}).exit_code, 0);
    ASSERT_EQ(scene.run({"--size", "48x40", "--frames", "4", "--rotate", "40", "--out", "f%d.pgm"}).exit_code, 0);
    std::string gif = test::read_file(scene.file("anim.gif"));
    ASSERT_GT(gif.size(), 13u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ(le16(gif, 6), 48u);
    EXPECT_EQ(le16(gif, 8), 40u);
    EXPECT_NE(gif.find("NETSCAPE2.0"), std::string::npos);
    EXPECT_EQ(gif.back(), ';');  // the trailer: the file is complete

    std::string frames = rtool::decode(scene.file("anim.gif"));
    if (frames.empty()) GTEST_SKIP() << "ImageMagick's convert is not available to decode the GIF";
    std::string expected;
    for (int n = 1; n <= 4; ++n)
        expected += as_string(rtool::pgm_pixels(scene.file("f" + std::to_string(n) + ".pgm"), 48, 40));
    EXPECT_EQ(frames.size(), expected.size());
    EXPECT_TRUE(frames == expected) << "GIF frames differ from the numbered PGM frames";
}

TEST(RenderToolOutput, AGammaChangeGivesTheGifFramesTheirOwnColours) {
    rtool::Scene scene;
    // Key 4 raises the red gamma to 1.1 in iteration 2, after frame 1 was
    // shown with the grey palette; frame 2 is shown with the new one.
    test::write_file(scene.file("gamma.script"), "2 key 4\n");
    std::vector<std::string> args = {"--size", "32x24", "--frames", "2", "--input", "gamma.script", "--out"};
    args.push_back("anim.gif");
    ASSERT_EQ(scene.run(args).exit_code, 0);
    args.back() = "f%d.pgm";
    ASSERT_EQ(scene.run(args).exit_code, 0);
    std::string rgb = rtool::decode(scene.file("anim.gif"), "rgb");
    if (rgb.empty()) GTEST_SKIP() << "ImageMagick's convert is not available to decode the GIF";
    ASSERT_EQ(rgb.size(), 2u * 32 * 24 * 3);
    bool red_bent = false;
    for (int frame = 0; frame < 2; ++frame) {
        std::vector<uint8_t> index = rtool::pgm_pixels(scene.file("f" + std::to_string(frame + 1) + ".pgm"), 32, 24);
        for (std::size_t i = 0; i < index.size(); ++i) {
            const std::size_t at = (static_cast<std::size_t>(frame) * index.size() + i) * 3;
            uint32_t red = frame == 0 ? index[i] : palette_channel(index[i], 1.1);
            ASSERT_EQ(static_cast<uint8_t>(rgb[at]), red) << frame << "/" << i;
            ASSERT_EQ(static_cast<uint8_t>(rgb[at + 1]), index[i]);
            ASSERT_EQ(static_cast<uint8_t>(rgb[at + 2]), index[i]);
            red_bent = red_bent || red != index[i];
        }
    }
    EXPECT_TRUE(red_bent) << "the frame holds no value that the gamma changes";
}

TEST(RenderToolOutput, NumberedPatternsWriteEveryFrameFromOne) {
    struct Case {
        const char* pattern;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"f%04d.pgm", {"f0001.pgm", "f0002.pgm", "f0003.pgm"}},
        {"a%%b%d.pgm", {"a%b1.pgm", "a%b2.pgm", "a%b3.pgm"}},
        {"g%-3i.pgm", {"g1  .pgm", "g2  .pgm", "g3  .pgm"}},
        {"p%2d.PNG", {"p 1.PNG", "p 2.PNG", "p 3.PNG"}},
        {"m%d.gif", {"m1.gif", "m2.gif", "m3.gif"}},
    };
    for (const Case& c : cases) {
        rtool::Scene scene;
        test::ChildResult result = scene.run({"--size", "32x32", "--frames", "3", "--rotate", "60", "--out", c.pattern});
        ASSERT_EQ(result.exit_code, 0) << c.pattern << result.err;
        EXPECT_EQ(scene.outputs(), c.files) << c.pattern;
    }
}

TEST(RenderToolOutput, TheSingleFileIsCreatedOnlyWhenComplete) {
    rtool::Scene scene;
    // A folder that does not exist: reported before any rendering.
    for (const char* out : {"missing/x.png", "missing/x.gif", "missing/x.pgm"}) {
        test::ChildResult result = scene.run({"--out", out});
        EXPECT_EQ(result.exit_code, 1) << out;
        EXPECT_NE(result.err.find(std::string("ombix-render: cannot write ") + out + ": "), std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("number of frames"), std::string::npos) << result.err;
    }
    // Numbered files fail at the first frame.
    test::ChildResult result = scene.run({"--frames", "3", "--out", "missing/f%d.png"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("ombix-render: cannot write missing/f1.png: "), std::string::npos) << result.err;
    // A failure after the start-up goes through the one exit: the display is
    // closed (with its lines) before the reason is given.
    EXPECT_LT(result.err.find("freescreenbuffers ...\nchangescreenbuffer done\n"),
              result.err.find("ombix-render: cannot write missing/f1.png: "))
        << result.err;
    // A run that fails in the viewer leaves neither the image nor its
    // temporary file behind.
    test::write_file(scene.file("bad.lwo"), std::string("FORM\0\0\0\4LWOX", 12));
    result = scene.run({"--out", "x.gif"}, "bad.lwo");
    EXPECT_EQ(result.exit_code, 20);
    EXPECT_EQ(scene.outputs(), std::vector<std::string>{"bad.lwo"});
    // An existing file is replaced whole.
    test::write_file(scene.file("x.pgm"), std::string(200000, 'z'));
    ASSERT_EQ(scene.run({"--size", "16x16", "--out", "x.pgm"}).exit_code, 0);
    rtool::pgm_pixels(scene.file("x.pgm"), 16, 16);
    EXPECT_EQ(scene.outputs(), (std::vector<std::string>{"bad.lwo", "x.pgm"}));
}

struct Statistics {
    double frames = -1, all_time = -1, frame_time = -1, frame_rate = -1;
    double wall_time = -1;  // of the whole run, as the test saw it
};

// Runs the tool and reads the three statistics lines from standard error.
Statistics run_for_statistics(const rtool::Scene& scene, const std::vector<std::string>& args) {
    Statistics s;
    auto start = std::chrono::steady_clock::now();
    test::ChildResult result = scene.run(args);
    s.wall_time = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::size_t at = result.err.find("number of frames: ");
    EXPECT_NE(at, std::string::npos) << result.err;
    if (at == std::string::npos) return s;
    int read = std::sscanf(result.err.c_str() + at,
                           "number of frames: %lf\nall time: %lf  average frametime: %lf\n"
                           "average framerate: %lf fps\n",
                           &s.frames, &s.all_time, &s.frame_time, &s.frame_rate);
    EXPECT_EQ(read, 4) << result.err;
    return s;
}

TEST(RenderToolOutput, StatisticsAreTheRealTimeOfTheRun) {
    rtool::Scene scene;
    Statistics short_run = run_for_statistics(scene, {"--frames", "1"});
    Statistics long_run =
        run_for_statistics(scene, {"--size", "640x480", "--background", "2", "--rotate", "3", "--frames", "400"});
    for (const Statistics* s : {&short_run, &long_run}) {
        // The figures agree with each other (to the six decimals printed) ...
        EXPECT_NEAR(s->frame_time, s->all_time / s->frames, 1e-6);
        EXPECT_NEAR(s->frame_rate, 1.0 / (s->all_time / s->frames), s->frame_rate * 1e-3 + 1e-6);
        // ... and the measured time lies within the run.
        EXPECT_GT(s->all_time, 0.0);
        EXPECT_LE(s->all_time, s->wall_time);
    }
    EXPECT_EQ(short_run.frames, 2);
    EXPECT_EQ(long_run.frames, 401);
    // Four hundred larger frames are most of their run and take longer than
    // one small one; a simulated clock would give both runs the same rate.
    EXPECT_GE(long_run.all_time, long_run.wall_time / 10) << long_run.wall_time;
    EXPECT_GT(long_run.all_time, short_run.all_time);
    EXPECT_NE(long_run.frame_rate, short_run.frame_rate);
}

TEST(RenderToolOutput, WithoutOutNothingIsWritten) {
    rtool::Scene scene;
    test::ChildResult result = scene.run({"--frames", "5", "--rotate", "3"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("number of frames: 6\n"), std::string::npos) << result.err;
    EXPECT_TRUE(scene.outputs().empty());
}

}  // namespace
