// Start-up and exit, run as child processes: the viewer on the headless
// backend (tests/ombix-headless) and the real SDL build (ombix).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "support/test_support.h"

namespace {

// What a run prints on its way out when no screen buffers were set up. It also appears ahead of
// the display choice, so some expected outputs hold it twice.
const char* const close_nothing = "freescreenbuffers ...\ndone 0\ndone 1\ndone 2\n";
// Differs from close_nothing only by the changescreenbuffer line, which tells the tests that the
// run had got as far as the screen buffers.
const char* const close_everything =
    "freescreenbuffers ...\nchangescreenbuffer done\ndone 0\ndone 1\ndone 2\n";

// Each test builds an environment, runs a child with it and compares exit code and output as whole
// strings, so the order of the printed lines is checked as well as their wording. Exit code 20
// stands for a failed start-up, 0 for a normal end or the usage text.
class StartupTest : public ::testing::Test {
protected:
    std::string headless_bin() const { return test::build_dir() + "/tests/ombix-headless"; }

    // Environment with fresh settings folders; with_vars writes a vars file of
    // the built-in values (plus the given changes) to ENV: first.
    std::map<std::string, std::string> environment(bool with_vars, const std::string& vars_text = "") {
        // All three variables point into temporary folders, so settings saved by whoever runs the
        // tests do not leak into the expected output.
        std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", runtime.path()},
                                                  {"XDG_CONFIG_HOME", config.path()},
                                                  {"TMPDIR", runtime.path()}};
        // vars_text counts only when with_vars is true. Left empty, it is replaced by a single
        // gammas line, which is enough for the run to skip the display choice.
        if (with_vars) {
            std::filesystem::create_directories(runtime.path() + "/ombix");
            test::write_file(runtime.path() + "/ombix/Ombix.vars",
                             vars_text.empty() ? "gammas: 1.0 1.0 1.0\n" : vars_text);
        }
        return env;
    }

    std::string cube() {
        std::string path = work.file("cube.lwo");
        test::write_file(path, test::cube_lwob());
        return path;
    }

    // runtime holds the vars file, config starts out empty, and work takes the objects, so a test
    // can write objects without touching the settings.
    test::TempDir runtime, config, work;
};

// Without a vars file the display is chosen and opened before the arguments are checked. The usage
// text therefore comes after the parameters line, and the exit goes through close_everything.
TEST_F(StartupTest, UsageWithoutVarsFileRunsTheDisplayChoiceFirst) {
    auto r = test::run_child({headless_bin()}, environment(false));
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, std::string(close_nothing) + "display parameters: 0x00000000, 320, 256\n" +
                         "Usage: " + headless_bin() + " <lwobj filename>\n" + close_everything);
}

TEST_F(StartupTest, UsageWithVarsFile) {
    // No object and two objects are both usage errors that exit with 0. The first element spells
    // out its type so that the list's element type can be deduced; the second may then be bare
    // braces.
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{headless_bin()}, {headless_bin(), "a.lwo", "b.lwo"}}) {
        auto r = test::run_child(argv, environment(true));
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "Usage: " + headless_bin() + " <lwobj filename>\n" + close_nothing);
    }
}

TEST_F(StartupTest, EachMissingLibraryEndsStartUp) {
    const std::pair<const char*, const char*> cases[] = {
        {"graphics.library", "Couldn't open Gfx V39\n"},
        {"intuition.library", "Couldn't open Intuition V39\n"},
        {"lowlevel.library", "Couldn't open LowLevel V39\n"},
        {"asl.library", "Couldn't open Asl V38\n"},
    };
    // The vars file keeps the display choice out of the output, so what remains is the release
    // text and then the message of the one library that failed.
    for (const auto& [library, message] : cases) {
        SCOPED_TRACE(library);
        auto env = environment(true);
        env["OMBIX_HEADLESS_FAIL_LIBRARY"] = library;
        auto r = test::run_child({headless_bin(), cube()}, env);
        EXPECT_EQ(r.exit_code, 20);
        EXPECT_EQ(r.out, std::string(close_nothing) + message);
    }
}

TEST_F(StartupTest, DisplayFailures) {
    struct Case {
        const char* fail;
        std::string expected;
    };
    // In the first two cases close_nothing appears twice, once before the parameters line and once
    // on the way out, since no screen buffer was reached. The third case gets further, so its exit
    // prints close_everything.
    const Case cases[] = {
        {"screen", std::string(close_nothing) + "display parameters: 0x00000000, 320, 256\n" +
                       close_nothing + "Couldn't open screen\n"},
        {"window", std::string(close_nothing) + "display parameters: 0x00000000, 320, 256\n" +
                       close_nothing + "Couldn't open window\n"},
        // The message is printed twice, the second time without a line feed.
        {"screenbuffer1", std::string(close_nothing) + "display parameters: 0x00000000, 320, 256\n" +
                              "AllocScreenBuffer() failed\n" + close_everything +
                              "AllocScreenBuffer() failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fail);
        auto env = environment(false);
        env["OMBIX_HEADLESS_FAIL"] = c.fail;
        auto r = test::run_child({headless_bin(), cube()}, env);
        EXPECT_EQ(r.exit_code, 20);
        EXPECT_EQ(r.out, c.expected);
    }
}

// Compared with the usage test without a vars file, only the parameters line is gone. The display
// still opens, as close_everything at the end shows.
TEST_F(StartupTest, NoRequesterKeepsThePreviousMode) {
    auto env = environment(false);
    env["OMBIX_HEADLESS_FAIL"] = "requesters";
    auto r = test::run_child({headless_bin()}, env);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, std::string(close_nothing) + "Usage: " + headless_bin() + " <lwobj filename>\n" +
                         close_everything);
}

TEST_F(StartupTest, AbsurdFrameSizesFromTheVarsFile) {
    struct Case {
        const char* size;
        const char* message;
    };
    // The first four sizes must stop at the first chunky buffer, before any screen is tried. 70000
    // x 70000 is 4,900,000,000, which cut to 32 bits would be 605,032,704 and look like a usable
    // size; 2147483647 squared would become 1. The last two are small enough to allocate and are
    // refused only when the screen opens.
    const Case cases[] = {
        {"width: 0\nheight: 256\n", "Couldn't allocate *chunkybuf1 memory\n"},
        {"width: 320\nheight: -5\n", "Couldn't allocate *chunkybuf1 memory\n"},
        {"width: 70000\nheight: 70000\n", "Couldn't allocate *chunkybuf1 memory\n"},
        {"width: 2147483647\nheight: 2147483647\n", "Couldn't allocate *chunkybuf1 memory\n"},
        {"width: 8192\nheight: 16\n", "Couldn't open screen\n"},
        {"width: 8\nheight: 300\n", "Couldn't open screen\n"},
    };
    // The size lines follow the envmap line, so the file must match up to them.
    const std::string head =
        "gammas: 1 1 1\nrotate: 0\nobj style: 1\nclear style: 0\nfps: 1\ndots: 0\ndot lum: 25600\n"
        "dot lum in blur: 2560\ninternal c2p enabled: 0\nenvmap filename: Ombix_envmap.chunky\n"
        "ModeID: 0\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto r = test::run_child({headless_bin(), cube()}, environment(true, head + c.size));
        EXPECT_EQ(r.exit_code, 20);
        EXPECT_EQ(r.out, std::string(close_nothing) + c.message);
    }
}

// With the vars file read, the object is loaded before any display is opened, so the output has
// neither a parameters line nor a changescreenbuffer line.
TEST_F(StartupTest, ObjectFailureAfterVarsReadOpensNoDisplay) {
    auto r = test::run_child({headless_bin(), work.file("missing.lwo")}, environment(true));
    EXPECT_EQ(r.exit_code, 20);
    EXPECT_EQ(r.out, std::string(close_nothing) + "File open error\n");
    // Standard error says which file and why.
    EXPECT_EQ(r.err, "ombix-headless: cannot open '" + work.file("missing.lwo") + "': No such file or directory\n");
}

// Every refused object: the documented message on standard output as it
// stands, and one line on standard error that says why.
TEST_F(StartupTest, RefusedObjectsSayWhyOnStandardError) {
    const std::string not_object = "This is not a(n) LW object\n";
    const std::string no_polygons = "nincs polygon az objektben!\n";
    // Nine numbers make three points, so 0 to 2 are the valid indices. The last case below names
    // point 9 to go past them.
    const std::string points = test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const std::string polygons = test::pols({{0, 1, 2}});
    // Inputs with zero bytes are built with an explicit length, because a plain literal would end
    // at the first zero. The reasons spell unprintable bytes as text such as \x1b, so the file's
    // raw bytes do not reach standard error.
    const struct {
        std::string bytes;
        std::string message;
        std::string reason;
    } cases[] = {
        {"", not_object, "the file is empty"},
        {std::string("PK\x03\x04\x14\0\0\0", 8), not_object, "not an IFF file (starts with \"PK\\x03\\x04\")"},
        {"\x1b[2J", not_object, "not an IFF file (starts with \"\\x1b[2J\")"},
        {std::string("FORM\0\0", 6), not_object, "cut short inside its IFF header (6 bytes)"},
        {std::string("FORM\0\0\0\x04ILBM", 12), not_object,
         "an IFF file of type \"ILBM\", not a LightWave object (LWOB)"},
        {test::lwob(points), no_polygons, "has points but no polygons"},
        {test::lwob(polygons), no_polygons, "has polygons but no points"},
        {test::lwob(""), no_polygons, "has neither points nor polygons"},
        {test::lwob(points + test::pols({{0, 1, 9}})), "Polygon names a point that does not exist\n",
         "Polygon names a point that does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        test::write_file(work.file("x.lwo"), c.bytes);
        // The child runs inside the work folder and gets a bare file name, which is why the
        // expected line says x.lwo without a path.
        auto r = test::run_child({headless_bin(), "x.lwo"}, environment(true), work.path());
        EXPECT_EQ(r.exit_code, 20);
        EXPECT_EQ(r.out, std::string(close_nothing) + c.message);
        EXPECT_EQ(r.err, "ombix-headless: x.lwo: " + c.reason + "\n");
    }
}

TEST_F(StartupTest, NewerLightWaveObjectIsNamedOnStandardError) {
    std::string chunks = test::chunk("TAGS", std::string(4, '\0'));
    std::string form = "FORM";
    // An IFF form's size counts its four-byte type and the chunks, but not the FORM word or the
    // size field itself.
    test::put_be32(form, static_cast<uint32_t>(4 + chunks.size()));
    test::write_file(work.file("x.lwo"), form + "LWO2" + chunks);
    auto r = test::run_child({headless_bin(), "x.lwo"}, environment(true), work.path());
    EXPECT_EQ(r.exit_code, 20);
    EXPECT_EQ(r.out, std::string(close_nothing) + "This is not a(n) LW object\n");
    // The importer read it and found nothing to show: its reason, one line.
    EXPECT_EQ(r.err.rfind("ombix-headless: x.lwo is a LightWave 6+ (LWO2) object the import cannot read: ", 0), 0u)
        << r.err;
    // The check above fixes only the start of the line, leaving the importer's own wording free.
    // Counting line feeds makes sure that the reason stays on one line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Without a requester the texture named in the settings must open as it is.
TEST_F(StartupTest, MissingTextureWithoutARequesterEndsStartUp) {
    std::string vars =
        "gammas: 1 1 1\nrotate: 0\nobj style: 1\nclear style: 0\nfps: 1\ndots: 0\ndot lum: 25600\n"
        "dot lum in blur: 2560\ninternal c2p enabled: 0\nenvmap filename: " + work.file("none.chunky") + "\n";
    auto env = environment(true, vars);
    // Takes away the file requester, so the run cannot ask for another texture and has to end with
    // the open error.
    env["OMBIX_HEADLESS_FAIL"] = "requesters";
    auto r = test::run_child({headless_bin(), cube()}, env);
    EXPECT_EQ(r.exit_code, 20);
    EXPECT_EQ(r.out, std::string(close_nothing) + "envmap file open error\n");
    EXPECT_EQ(r.err, "ombix-headless: cannot open texture '" + work.file("none.chunky") +
                         "': No such file or directory\n");
}

TEST_F(StartupTest, RunEndedInTheFirstFrame) {
    auto env = environment(true);
    // The expected 0.062500 s is four steps of 1/64 s. One frame in that time gives 1 / 0.0625 =
    // 16 fps, and the binary fractions keep the printed digits free of rounding.
    env["OMBIX_HEADLESS_CLOCK_STEP"] = "15625";  // 1/64 s, exact in binary
    auto r = test::run_child({headless_bin(), cube()}, env);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out,
              "number of frames: 1\n"
              "all time: 0.062500  average frametime: 0.062500\n"
              "average framerate: 16.000000 fps\n" +
                  std::string(close_everything));
}

TEST_F(StartupTest, RealViewerWithoutDisplay) {
    std::string viewer = test::build_dir() + "/ombix";
    // The SDL program is an optional part of the build, so its absence skips the test instead of
    // failing it.
    if (!test::file_exists(viewer)) GTEST_SKIP() << "ombix was not built";
    auto env = environment(true);
    env["DISPLAY"] = "\x01";
    env["WAYLAND_DISPLAY"] = "\x01";
    env["SDL_VIDEODRIVER"] = "\x01";
    // With a vars file the usage text needs no display, so this run ends with 0 although the video
    // settings name none that can be opened.
    auto usage = test::run_child({viewer}, env);
    EXPECT_EQ(usage.exit_code, 0);
    EXPECT_EQ(usage.out, "Usage: " + viewer + " <lwobj filename>\n" + close_nothing);
    // Without a vars file the requester cannot be shown and the screen cannot
    // open.
    test::TempDir fresh;
    // Pointing the runtime folder at an empty one drops the vars file, while the rest of the
    // environment stays as it was.
    env["XDG_RUNTIME_DIR"] = fresh.path();
    auto run = test::run_child({viewer, cube()}, env);
    EXPECT_EQ(run.exit_code, 20) << run.out << run.err;
    // Unlike the headless screen failure, no parameters line stands between the two release texts,
    // because the requester gave no answer.
    EXPECT_EQ(run.out, std::string(close_nothing) + close_nothing + "Couldn't open screen\n");
}

}  // namespace
