// ombix-render's command line: help, and every kind of bad option or value.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "render_tool.h"

namespace {

// Runs the tool without an object file, so help has to be handled before the missing object is
// complained about. Standard error must stay empty.
TEST(RenderToolOptions, HelpGoesToStandardOutputAndSucceeds) {
    ASSERT_TRUE(test::file_exists(rtool::tool_path())) << "ombix-render is not built";
    test::ChildResult result = test::run_child({rtool::tool_path(), "--help"});
    EXPECT_EQ(result.exit_code, 0);
    // rfind with position 0 can match only at the start, so this is a prefix test: the usage line
    // must come first.
    EXPECT_EQ(result.out.rfind("Usage: ombix-render [options] OBJECT\n", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("--input FILE"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

// One refused command line. The message is searched for as a substring, so a case can leave out
// part of it, as the one for the overlong texture name does.
struct BadCase {
    std::vector<std::string> args;  // before the object; "" in object_follows = none
    bool object_follows;
    const char* message;            // expected in the first line of standard error
};

// All cases share one scene, and each must leave its folder as it was, or the file check at the
// end of the loop fails for the later cases too.
TEST(RenderToolOptions, BadOptionsGiveOneLineAndExitCode2) {
    rtool::Scene scene;
    // The fault sits on the second line, so the expected message also proves that lines are
    // counted from 1 and that the first one was accepted.
    test::write_file(scene.file("bad.script"), "1 key e\n2 jump\n");
    // Besides values just past a limit, the table holds text that a lenient number parser would
    // let through: "1x" has a valid start, " 1" a leading blank. 99999999999999999999 is above the
    // largest unsigned 64-bit value, about 1.8e19, and 1e999 is beyond a double, so overflow must
    // be refused rather than wrapped or clamped.
    const BadCase cases[] = {
        {{"--style", "7"}, true, "bad value '7' for --style"},
        {{"--style", "-1"}, true, "bad value '-1' for --style"},
        {{"--style", "1x"}, true, "bad value '1x' for --style"},
        {{"--style", " 1"}, true, "bad value ' 1' for --style"},
        {{"--style="}, true, "bad value '' for --style"},
        {{"--background", "4"}, true, "bad value '4' for --background"},
        {{"--size", "15x100"}, true, "bad value '15x100' for --size"},
        {{"--size", "4097x100"}, true, "bad value '4097x100' for --size"},
        {{"--size", "320"}, true, "bad value '320' for --size"},
        {{"--size", "32x32x32"}, true, "bad value '32x32x32' for --size"},
        {{"--frames", "0"}, true, "bad value '0' for --frames"},
        {{"--frames", "1000000001"}, true, "bad value '1000000001' for --frames"},
        {{"--frames", "99999999999999999999"}, true, "for --frames"},
        {{"--rotate", "nan"}, true, "bad value 'nan' for --rotate"},
        {{"--rotate", "inf"}, true, "bad value 'inf' for --rotate"},
        {{"--rotate", "1e999"}, true, "bad value '1e999' for --rotate"},
        {{"--mouse", "5"}, true, "bad value '5' for --mouse"},
        {{"--mouse", "5,x"}, true, "bad value '5,x' for --mouse"},
        {{"--mouse", "1,2,3"}, true, "bad value '1,2,3' for --mouse"},
        {{"--gamma", "1,1"}, true, "bad value '1,1' for --gamma"},
        {{"--gamma", "1,0,1"}, true, "bad value '1,0,1' for --gamma"},
        {{"--gamma", "1,1,-2"}, true, "bad value '1,1,-2' for --gamma"},
        {{"--texture", std::string(276, 'a')}, true, "for --texture"},
        {{"--bogus"}, true, "unknown option '--bogus'"},
        {{"-s"}, true, "unknown option '-s'"},
        {{"--frames"}, false, "--frames needs a frame count"},
        {{}, false, "no object file given"},
        {{"other.lwo"}, true, "only one object file can be given"},
        {{"--out", "x.jpg"}, true, "unknown image type"},
        {{"--out", "x"}, true, "unknown image type"},
        {{"--out", "f.png%d"}, true, "unknown image type"},
        {{"--out", "f%s.png"}, true, "only one integer conversion"},
        {{"--out", "f%n.png"}, true, "only one integer conversion"},
        {{"--out", "f%d%d.png"}, true, "more than one %d"},
        {{"--out", "f%99d.png"}, true, "at most 64"},
        {{"--out", "f%.png"}, true, "only one integer conversion"},
        {{"--input", "missing.script"}, true, "cannot read input script missing.script"},
        {{"--input", "bad.script"}, true, "bad.script: line 2: unknown event kind 'jump'"},
        {{"--vars", "missing.vars"}, true, "cannot read vars file missing.vars"},
        // A folder reads as nothing on Linux; it is refused as a vars file.
        {{"--vars", "."}, true, "cannot read vars file ."},
        {{"--vars", "/tmp"}, true, "cannot read vars file /tmp"},
    };
    for (const BadCase& c : cases) {
        std::string shown;
        // The brackets keep blanks and empty arguments visible in a failure message: the fourth
        // case prints as "[--style] [ 1] ".
        for (const std::string& a : c.args) shown += "[" + a + "] ";
        // An empty name stands for no object at all, which the "no object file given" case depends
        // on.
        test::ChildResult result = scene.run(c.args, c.object_follows ? "cube.lwo" : "");
        EXPECT_EQ(result.exit_code, 2) << shown << result.err;
        // If there is no newline, find returns npos and substr takes the whole text.
        std::string first_line = result.err.substr(0, result.err.find('\n'));
        EXPECT_EQ(first_line.rfind("ombix-render: ", 0), 0u) << shown << result.err;
        EXPECT_NE(first_line.find(c.message), std::string::npos) << shown << result.err;
        // Nothing ran: no viewer output, no statistics, no file.
        EXPECT_EQ(result.err.find("number of frames"), std::string::npos) << shown;
        EXPECT_EQ(result.out, "") << shown;
        // The script written above is the sole file expected; an image left behind by a refused
        // run would show up here.
        EXPECT_TRUE(scene.outputs() == std::vector<std::string>{"bad.script"}) << shown;
    }
}

// Each of these inputs can be opened by name yet is no regular file. The whole of standard error
// is compared, so a second line would fail the test as well.
TEST(RenderToolOptions, AnInputThatIsNoScriptFileIsRefusedWithOneLine) {
    rtool::Scene scene;
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A tool that simply opened it would hang instead of returning exit code 2.
    ASSERT_EQ(mkfifo(scene.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string input;
        // /dev/zero never reaches an end of file, so the 16 MiB limit has to stop the reading
        // itself.
        std::string err;
    } cases[] = {
        {".", "ombix-render: cannot read input script .: is a folder\n"},
        {"fifo", "ombix-render: cannot read input script fifo: is a FIFO\n"},  // at once, no writer needed
        {"/dev/zero", "ombix-render: input script /dev/zero is larger than 16 MiB\n"},
    };
    for (const Case& c : cases) {
        test::ChildResult result = scene.run({"--input", c.input, "--out", "x.pgm"});
        EXPECT_EQ(result.exit_code, 2) << c.input;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        // The FIFO is listed but x.pgm is not: the script is refused before any image is written.
        EXPECT_EQ(scene.outputs(), std::vector<std::string>{"fifo"}) << c.input;
    }
}

TEST(RenderToolOptions, ValuesMayFollowAnEqualsSignAndOptionsMayFollowTheObject) {
    rtool::Scene scene;
    // Started directly rather than through the scene's run, so that the object can stand ahead of
    // the options. The names are relative and resolve in the scene's folder.
    test::ChildResult result = test::run_child(
        {rtool::tool_path(), "cube.lwo", "--texture=tex.chunky", "--size=40x30", "--out", "x.pgm"}, {},
        scene.dir());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    rtool::pgm_pixels(scene.file("x.pgm"), 40, 30);
}

TEST(RenderToolOptions, DoubleDashEndsTheOptions) {
    rtool::Scene scene;
    // The cube is copied under a name with a leading dash. Without the "--" it would look like an
    // option, as "-s" does among the bad cases, so exit code 0 shows that it was taken as the
    // object.
    test::write_file(scene.file("-cube.lwo"), test::read_file(scene.file("cube.lwo")));
    test::ChildResult result = scene.run({"--out", "x.pgm", "--"}, "-cube.lwo");
    EXPECT_EQ(result.exit_code, 0) << result.err;
}

}  // namespace
