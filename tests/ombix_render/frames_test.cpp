// What ombix-render renders: which frame is which, the options' effect on
// the picture, scripted input, determinism, and the viewer's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "base/vars.h"
#include "render_tool.h"

namespace {

using Pixels = std::vector<uint8_t>;

// Renders with the given arguments and returns the last frame, 64 x 48.
Pixels render(const rtool::Scene& scene, std::vector<std::string> args) {
    static int counter = 0;
    std::string name = "r" + std::to_string(++counter) + ".pgm";
    args.insert(args.end(), {"--size", "64x48", "--out", name});
    test::ChildResult result = scene.run(args);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    Pixels pixels = rtool::pgm_pixels(scene.file(name), 64, 48);
    std::filesystem::remove(scene.file(name));
    return pixels;
}

std::string write_script(const rtool::Scene& scene, const std::string& text) {
    static int counter = 0;
    std::string name = "s" + std::to_string(++counter) + ".script";
    test::write_file(scene.file(name), text);
    return name;
}

TEST(RenderToolFrames, FrameKIsComposedInIterationK) {
    rtool::Scene scene;
    // Frame 1 is drawn before the first rotation step, frame k after k - 1.
    Pixels first = render(scene, {"--frames", "1", "--rotate", "25"});
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](uint8_t p) { return p != 0; }), 100);
    EXPECT_EQ(first, render(scene, {"--frames", "1"}));
    Pixels third = render(scene, {"--frames", "3", "--rotate", "10"});
    EXPECT_EQ(third, render(scene, {"--frames", "2", "--rotate", "20"}));
    EXPECT_NE(third, first);
}

TEST(RenderToolFrames, FramesDifferOnlyWhenSomethingMoves) {
    rtool::Scene scene;
    ASSERT_EQ(scene.run({"--size", "64x48", "--frames", "3", "--rotate", "30", "--out", "a%d.pgm"}).exit_code, 0);
    ASSERT_EQ(scene.run({"--size", "64x48", "--frames", "3", "--out", "b%d.pgm"}).exit_code, 0);
    Pixels a[3], b[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = rtool::pgm_pixels(scene.file("a" + std::to_string(i + 1) + ".pgm"), 64, 48);
        b[i] = rtool::pgm_pixels(scene.file("b" + std::to_string(i + 1) + ".pgm"), 64, 48);
    }
    EXPECT_NE(a[0], a[1]);
    EXPECT_NE(a[1], a[2]);
    EXPECT_NE(a[0], a[2]);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(b[0], b[1]);
    EXPECT_EQ(b[1], b[2]);
    // The single image is the last frame of the same run.
    EXPECT_EQ(render(scene, {"--frames", "3", "--rotate", "30"}), a[2]);
}

TEST(RenderToolFrames, OptionsReachTheRenderer) {
    rtool::Scene scene;
    Pixels plain = render(scene, {});
    EXPECT_EQ(plain, render(scene, {"--style", "1"}));  // the built-in style
    EXPECT_NE(plain, render(scene, {"--style", "3"}));
    EXPECT_NE(plain, render(scene, {"--dots"}));
    EXPECT_NE(plain, render(scene, {"--mouse", "40,-25"}));
    // Background styles need a previous frame to show.
    Pixels moving = render(scene, {"--frames", "3", "--rotate", "30"});
    EXPECT_NE(moving, render(scene, {"--frames", "3", "--rotate", "30", "--background", "1"}));
    // Another texture changes the envmap style.
    test::write_file(scene.file("flat.chunky"), std::string(65536, '\x40'));
    EXPECT_NE(plain, render(scene, {"--texture", "flat.chunky"}));
}

TEST(RenderToolFrames, MouseOptionIsAMovementBeforeTheFirstFrame) {
    rtool::Scene scene;
    // A movement arriving in iteration 1 turns frame 2 as --mouse turns frame 1.
    std::string script = write_script(scene, "1 move 40 -25\n");
    EXPECT_EQ(render(scene, {"--frames", "2", "--input", script}), render(scene, {"--mouse", "40,-25"}));
}

TEST(RenderToolFrames, ScriptedStyleChangeChangesThePicture) {
    rtool::Scene scene;
    // The menu button steps the style from 1 to 2 in iteration 1; frame 2 is
    // the texture-mapped cube without the status text the change announces.
    std::string script = write_script(scene, "# next style\n1 button menudown\n");
    ASSERT_EQ(scene.run({"--size", "64x48", "--frames", "2", "--input", script, "--out", "f%d.pgm"}).exit_code, 0);
    Pixels before = rtool::pgm_pixels(scene.file("f1.pgm"), 64, 48);
    Pixels after = rtool::pgm_pixels(scene.file("f2.pgm"), 64, 48);
    EXPECT_EQ(before, render(scene, {"--style", "1"}));
    EXPECT_EQ(after, render(scene, {"--style", "2"}));
    EXPECT_NE(before, after);

    // Lines need not be in order; those of one iteration keep theirs. Two
    // steps in iteration 1 reach style 3, the vertex dots follow in
    // iteration 2.
    script = write_script(scene, "2 key p\n1 button menudown\n1 button menudown\n");
    ASSERT_EQ(scene.run({"--size", "64x48", "--frames", "3", "--input", script, "--out", "g%d.pgm"}).exit_code, 0);
    EXPECT_EQ(rtool::pgm_pixels(scene.file("g2.pgm"), 64, 48), render(scene, {"--style", "3"}));
    EXPECT_EQ(rtool::pgm_pixels(scene.file("g3.pgm"), 64, 48),
              render(scene, {"--style", "3", "--dots"}));
}

TEST(RenderToolFrames, ScriptedQuitEndsTheRunEarly) {
    rtool::Scene scene;
    std::string at3 = write_script(scene, "3 key q\n");
    test::ChildResult result = scene.run({"--frames", "10", "--input", at3, "--out", "f%d.pgm"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("quit in iteration 3 after 2 of 10 frames"), std::string::npos) << result.err;
    EXPECT_TRUE(test::file_exists(scene.file("f2.pgm")));
    EXPECT_FALSE(test::file_exists(scene.file("f3.pgm")));
    // Quit before any frame was shown: a single image cannot be written.
    std::string at1 = write_script(scene, "1 key Esc\n");
    result = scene.run({"--input", at1, "--out", "x.png"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("ombix-render: no frame was rendered"), std::string::npos) << result.err;
    EXPECT_FALSE(test::file_exists(scene.file("x.png")));
}

TEST(RenderToolFrames, AScriptedDisplayChoiceKeepsOneFramePerIteration) {
    rtool::Scene scene;
    // Reopening the display shows a buffer of its own; that is no frame. The
    // frame composed before the reopening is lost and comes out black.
    std::string script = write_script(scene, "2 key m\n");
    ASSERT_EQ(scene.run({"--size", "64x48", "--frames", "4", "--input", script, "--out", "f%d.pgm"}).exit_code, 0);
    EXPECT_EQ(scene.outputs(), (std::vector<std::string>{"f1.pgm", "f2.pgm", "f3.pgm", "f4.pgm", script}));
    Pixels first = rtool::pgm_pixels(scene.file("f1.pgm"), 64, 48);
    EXPECT_EQ(rtool::pgm_pixels(scene.file("f2.pgm"), 64, 48), Pixels(64 * 48, 0));
    EXPECT_EQ(rtool::pgm_pixels(scene.file("f3.pgm"), 64, 48), first);
    EXPECT_EQ(rtool::pgm_pixels(scene.file("f4.pgm"), 64, 48), first);
}

TEST(RenderToolFrames, OverlayDrawsTheStatusAndFrameRateText) {
    rtool::Scene scene;
    ASSERT_EQ(scene.run({"--size", "160x100", "--out", "p.pgm"}).exit_code, 0);
    ASSERT_EQ(scene.run({"--size", "160x100", "--overlay", "--out", "o.pgm"}).exit_code, 0);
    Pixels plain = rtool::pgm_pixels(scene.file("p.pgm"), 160, 100);
    Pixels overlay = rtool::pgm_pixels(scene.file("o.pgm"), 160, 100);
    ASSERT_EQ(plain.size(), overlay.size());
    int top = 0, bottom = 0, elsewhere = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) {
            if (plain[y * 160 + x] == overlay[y * 160 + x]) continue;
            if (y < 12) ++top;
            else if (y >= 100 - 18) ++bottom;
            else ++elsewhere;
        }
    EXPECT_GT(top, 0);     // "Ombix"
    EXPECT_GT(bottom, 0);  // "fps:..."
    EXPECT_EQ(elsewhere, 0);
}

TEST(RenderToolFrames, VarsFileIsTheStartAndOptionsOverrideIt) {
    rtool::Scene scene;
    ViewerVars vars = builtin_vars;
    vars.obj_style = 3;
    vars.width = 64;
    vars.height = 48;
    std::strcpy(vars.envmapname, "tex.chunky");
    test::write_file(scene.file("my.vars"), format_vars(vars));
    ASSERT_EQ(scene.run({"--vars", "my.vars", "--out", "v.pgm"}).exit_code, 0);
    EXPECT_EQ(rtool::pgm_pixels(scene.file("v.pgm"), 64, 48), render(scene, {"--style", "3"}));
    ASSERT_EQ(scene.run({"--vars", "my.vars", "--size", "32x24", "--style", "5", "--out", "w.pgm"}).exit_code, 0);
    rtool::pgm_pixels(scene.file("w.pgm"), 32, 24);
    // A texture named by the vars file that does not exist: the option wins.
    std::strcpy(vars.envmapname, "nowhere.chunky");
    test::write_file(scene.file("missing-tex.vars"), format_vars(vars));
    EXPECT_EQ(scene.run({"--vars", "missing-tex.vars"}).exit_code, 0);
}

TEST(RenderToolFrames, SameCommandGivesTheSameBytes) {
    rtool::Scene scene;
    for (const char* style : {"0", "1", "4", "6"}) {
        std::vector<std::string> args = {"--size", "64x48", "--style", style, "--frames", "4", "--rotate", "7",
                                         "--background", "2", "--dots", "--overlay"};
        args.insert(args.end(), {"--out", "one.gif"});
        ASSERT_EQ(scene.run(args).exit_code, 0);
        args.back() = "two.gif";
        ASSERT_EQ(scene.run(args).exit_code, 0);
        EXPECT_TRUE(test::read_file(scene.file("one.gif")) == test::read_file(scene.file("two.gif"))) << style;
    }
}

TEST(RenderToolFrames, ViewerFailuresKeepTheirMessageAndExitCode20) {
    rtool::Scene scene;
    std::string polygons_only = test::lwob(test::pols({{0, 1, 2}}));
    struct Case {
        std::string object;
        std::string message;
    } cases[] = {
        // The message, then the reason line.
        {std::string("FORM\0\0\0\x04LWOX", 12),
         "This is not a(n) LW object\n"
         "ombix-render: bad.lwo: an IFF file of type \"LWOX\", not a LightWave object (LWOB)\n"},
        {polygons_only, "nincs polygon az objektben!\nombix-render: bad.lwo: has polygons but no points\n"},
    };
    for (const Case& c : cases) {
        test::write_file(scene.file("bad.lwo"), c.object);
        test::ChildResult result = scene.run({"--out", "x.png"}, "bad.lwo");
        EXPECT_EQ(result.exit_code, 20) << result.err;
        // The message, and for a file the importer does not read either its
        // reason on the line after it.
        EXPECT_NE(result.err.find("\n" + c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(scene.run({}, "no-such.lwo").exit_code, 20);
    // A texture that cannot be found ends the run without a requester.
    test::ChildResult result =
        test::run_child({rtool::tool_path(), "--texture", "nowhere.chunky", "cube.lwo"}, {}, scene.dir());
    EXPECT_EQ(result.exit_code, 20);
    EXPECT_NE(result.err.find("envmap file open error\n"), std::string::npos) << result.err;
}

TEST(RenderToolFrames, EveryStyleAndBackgroundRendersTheObjects) {
    rtool::Scene scene;
    std::vector<std::string> objects = {"cube.lwo"};
    for (const std::string& folder : {test::shared_testdata("lwob"), test::source_dir() + "/data/objects"}) {
        if (folder.empty() || !std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".lwo") objects.push_back(entry.path().string());
    }
    if (objects.size() == 1) std::cout << "only the test cube: no shared test data and no shipped samples\n";
    for (const std::string& object : objects) {
        for (int style = 0; style <= 6; ++style) {
            for (int background = 0; background <= 3; ++background) {
                test::ChildResult result =
                    scene.run({"--size", "96x64", "--style", std::to_string(style), "--background",
                               std::to_string(background), "--dots", "--frames", "3", "--rotate", "40",
                               "--mouse", "30,20"},
                              object);
                EXPECT_EQ(result.exit_code, 0) << object << " style " << style << " background " << background
                                               << "\n" << result.err;
            }
        }
    }
}

}  // namespace
