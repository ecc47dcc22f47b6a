/*
 * Checks how the viewer settings are turned into text, saved, loaded, parsed and reset, and how
 * the ENV: and ENVARC: names become real folders. The first group works on a settings record and a
 * fresh folder: it changes fields or file text, runs one step and compares the result with the
 * expected text or field values. Saving reports nothing to its caller, so those tests judge it by
 * what is on disk afterwards. The second group points the environment at fresh folders and checks
 * where a path leads, and when a folder is created or filled.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/paths.h"
#include "base/vars.h"
#include "base/settings_fixture.h"
#include "support/test_support.h"

namespace {

// Compared byte for byte with the output, so the spacing, the six decimals and the missing newline
// after the last line all count. Tests that need damaged or changed input edit a copy of it by
// searching for exact pieces, such as "width: 320".
const char* const builtin_file =
    "gammas: 1.000000 1.000000 1.000000\n"
    "rotate: 0.000000\n"
    "obj style: 1\n"
    "clear style: 0\n"
    "fps: 1\n"
    "dots: 0\n"
    "dot lum: 25600\n"
    "dot lum in blur: 2560\n"
    "internal c2p enabled: 0\n"
    "envmap filename: Ombix_envmap.chunky\n"
    "ModeID: 0\n"
    "width: 320\n"
    "height: 256\n"
    "*** Please don't edit this file! ***";

class VarsTest : public ::testing::Test {
protected:
    // Parses straight into the fixture's record without a file. Fields that the text does not
    // reach keep what they held before, which lets a test tell a skipped line from one that was
    // read.
    void parse(const std::string& text) { parse_vars(text.data(), text.size(), vars); }
    ViewerVars vars = test::startup_vars();
    test::TempDir dir;
};

TEST_F(VarsTest, BuiltInValuesGiveTheFourteenLines) {
    EXPECT_EQ(format_vars(vars), builtin_file);
    std::string path = dir.file("Ombix.vars");
    save_vars(path.c_str(), vars);
    EXPECT_EQ(test::read_file(path), builtin_file);
}

TEST_F(VarsTest, SaveThenLoadGivesEveryFieldBack) {
    // A reference, not a copy: loading into vars below also changes what v shows, while saved
    // keeps the values from before the save.
    ViewerVars& v = vars;
    v.gamma_r = 0.7000000000000001;
    v.gamma_g = 2.5;
    v.gamma_b = 0.02;
    v.rotate_speed = -3.9;
    v.obj_style = 6;
    v.clear_style = 3;
    v.fps_counter = 0;
    v.dots = 1;
    v.dot_lum = 131072;
    v.dot_lum_blur = 0;
    v.internal_c2p = 1;
    v.mode_id = 0x80021004;  // top bit set: written as a negative number
    v.width = 640;
    v.height = 480;
    std::strcpy(v.envmapname, "/home/user/textures/sky.chunky");
    const ViewerVars saved = v;
    std::string path = dir.file("Ombix.vars");
    save_vars(path.c_str(), vars);
    // 0x80021004 is 2147618820; less 2^32 that is -2147348476, the same 32 bits read as a signed
    // number.
    EXPECT_NE(test::read_file(path).find("ModeID: -2147348476\n"), std::string::npos);
    // The numbers set above all differ from the built-in ones, so a line that failed to load would
    // show up as a built-in value.
    vars = builtin_vars;
    ASSERT_FALSE(load_vars(path.c_str(), vars).failed());
    EXPECT_DOUBLE_EQ(v.gamma_r, 0.7);
    // The check before it allows a few rounding steps and would also accept 0.7000000000000001.
    // This exact one proves the value went through the text "0.700000".
    EXPECT_EQ(v.gamma_r, 0.7);  // six decimals in the file
    EXPECT_EQ(v.gamma_g, 2.5);
    EXPECT_EQ(v.gamma_b, 0.02);
    EXPECT_EQ(v.rotate_speed, -3.9);
    EXPECT_EQ(v.obj_style, saved.obj_style);
    EXPECT_EQ(v.clear_style, saved.clear_style);
    EXPECT_EQ(v.fps_counter, saved.fps_counter);
    EXPECT_EQ(v.dots, saved.dots);
    EXPECT_EQ(v.dot_lum, saved.dot_lum);
    EXPECT_EQ(v.dot_lum_blur, saved.dot_lum_blur);
    EXPECT_EQ(v.internal_c2p, saved.internal_c2p);
    EXPECT_EQ(v.mode_id, saved.mode_id);
    EXPECT_EQ(v.width, 640);
    EXPECT_EQ(v.height, 480);
    EXPECT_STREQ(v.envmapname, saved.envmapname);
}

TEST_F(VarsTest, SaveReplacesTheFileWhole) {
    std::string path = dir.file("Ombix.vars");
    // Longer than the settings text, so writing over the start without dropping the rest would
    // leave a tail of x's.
    test::write_file(path, std::string(5000, 'x'));
    save_vars(path.c_str(), vars);
    EXPECT_EQ(test::read_file(path), builtin_file);
    // No temporary file is left beside it.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(VarsTest, SaveWritesThroughALinkAndKeepsTheFileMode) {
    std::string real = dir.file("real.vars");
    std::string link = dir.file("Ombix.vars");
    test::write_file(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    save_vars(link.c_str(), vars);
    struct stat st;
    // lstat looks at the link itself, whereas stat further down follows it to the real file. A
    // save that put a new file in place of the link's name would fail here.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(test::read_file(real), builtin_file);
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(VarsTest, ReadOnlyFileIsLeftAlone) {
    // Permission bits do not hold root back, so the test would prove nothing. For other users, the
    // folder stays writable: replacing the file by a rename would still work, and the save must
    // not do that.
    if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
    std::string path = dir.file("Ombix.vars");
    test::write_file(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    save_vars(path.c_str(), vars);
    EXPECT_EQ(test::read_file(path), "old");
}

// A save that cannot be completed (here: the file-size limit, as a full disk
// would) leaves the old file as it was and no temporary file beside it.
TEST_F(VarsTest, FailedSaveKeepsTheOldFile) {
    std::string path = dir.file("Ombix.vars");
    test::write_file(path, "the old settings");
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Less than the settings text needs, so the save breaks off partway. Only the soft limit is
    // lowered, which lets the process raise it again afterwards.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    save_vars(path.c_str(), vars);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(test::read_file(path), "the old settings");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(VarsTest, UnopenableFiles) {
    EXPECT_TRUE(load_vars(dir.file("missing.vars").c_str(), vars).failed());
    save_vars(dir.file("no/such/folder/x.vars").c_str(), vars);  // silent, writes nothing
    // Saving does not create missing parent folders.
    EXPECT_FALSE(test::file_exists(dir.file("no")));
}

TEST_F(VarsTest, EmptyFileChangesNothingButCountsAsRead) {
    std::string path = dir.file("empty.vars");
    test::write_file(path, "");
    const std::string before = format_vars(vars);
    EXPECT_FALSE(load_vars(path.c_str(), vars).failed());
    EXPECT_EQ(format_vars(vars), before);
}

TEST_F(VarsTest, FirstFiveLinesOnly) {
    parse("gammas: 2.0 0.5 1.5\nrotate: 1.2\nobj style: 4\nclear style: 2\nfps: 0\n");
    const ViewerVars& v = vars;
    EXPECT_EQ(v.gamma_r, 2.0);
    EXPECT_EQ(v.gamma_g, 0.5);
    EXPECT_EQ(v.gamma_b, 1.5);
    EXPECT_EQ(v.rotate_speed, 1.2);
    EXPECT_EQ(v.obj_style, 4);
    EXPECT_EQ(v.clear_style, 2);
    EXPECT_EQ(v.fps_counter, 0);
    EXPECT_EQ(v.dots, 0);
    EXPECT_EQ(v.dot_lum, 25600);
    EXPECT_EQ(v.width, 320);
}

TEST_F(VarsTest, BlankInTextureNameStopsTheRestOfTheFile) {
    vars.envmapname[0] = '\0';
    // Neither the built-in 0 nor the 5 put in the text, so a 7 at the end means the line was not
    // read at all.
    vars.mode_id = 7;
    std::string text = builtin_file;
    text.replace(text.find("Ombix_envmap.chunky"), 19, "my texture.chunky");
    text.replace(text.find("ModeID: 0"), 9, "ModeID: 5");
    text.replace(text.find("width: 320"), 10, "width: 999");
    parse(text);
    // The name ends at the blank. The text left over, " texture.chunky", does not match the ModeID
    // line expected next, so 5 and 999 never arrive.
    EXPECT_STREQ(vars.envmapname, "my");
    EXPECT_EQ(vars.mode_id, 7u);
    EXPECT_EQ(vars.width, 320);
    EXPECT_EQ(vars.height, 256);
}

TEST_F(VarsTest, OverlongTextureNameIsCutAndTheRestStillReads) {
    std::string text = builtin_file;
    text.replace(text.find("Ombix_envmap.chunky"), 19, std::string(400, 'n'));
    text.replace(text.find("width: 320"), 10, "width: 640");
    parse(text);
    EXPECT_EQ(std::strlen(vars.envmapname), envmapname_size - 1);
    // The field holds 275 characters and the closing zero. The other 125 of the 400 are passed
    // over, or the width line would not be found.
    EXPECT_EQ(std::string(vars.envmapname), std::string(275, 'n'));
    EXPECT_EQ(vars.width, 640);
}

TEST_F(VarsTest, DamagedLinesKeepTheirFields) {
    // Each line reads from where the previous one stopped: the bad "obj style"
    // line stops there, and every later line fails against the same text.
    parse("gammas: 1.5 1.5 1.5\nrotate: 2.0\nobj style: many\nclear style: 3\n");
    EXPECT_EQ(vars.gamma_r, 1.5);
    EXPECT_EQ(vars.rotate_speed, 2.0);
    EXPECT_EQ(vars.obj_style, 1);
    EXPECT_EQ(vars.clear_style, 0);
    // Values are taken as they stand, without range checks; numbers beyond 32
    // bits saturate.
    parse("gammas: -1 0 nan\nrotate: 1e300\nobj style: 99999999999\nclear style: -4\n");
    EXPECT_EQ(vars.gamma_r, -1.0);
    // NaN is unequal even to itself, so an equality check could not pass.
    EXPECT_TRUE(std::isnan(vars.gamma_b));
    EXPECT_EQ(vars.obj_style, INT32_MAX);
    EXPECT_EQ(vars.clear_style, -4);
}

TEST_F(VarsTest, ResetKeepsNameModeAndSize) {
    ViewerVars& v = vars;
    v.gamma_r = 2;
    v.fps_counter = 0;
    v.obj_style = 0;
    v.dots = 1;
    v.mode_id = 3;
    v.width = 800;
    v.height = 600;
    std::strcpy(v.envmapname, "x.chunky");
    // Name, mode and size were all moved off their start-up values, so keeping them can be told
    // from setting them again.
    reset_vars(v);
    EXPECT_EQ(v.gamma_r, 1.0);
    EXPECT_EQ(v.fps_counter, 1);
    EXPECT_EQ(v.obj_style, 1);
    EXPECT_EQ(v.dots, 0);
    EXPECT_EQ(v.mode_id, 3u);
    EXPECT_EQ(v.width, 800);
    EXPECT_EQ(v.height, 600);
    EXPECT_STREQ(v.envmapname, "x.chunky");
}

// The logical folders.
using PathsTest = test::SettingsFoldersTest;

TEST_F(PathsTest, MapsEnvAndEnvarc) {
    EXPECT_EQ(host_path("ENV:Ombix.vars", PathUse::write), runtime.path() + "/ombix/Ombix.vars");
    EXPECT_EQ(host_path("ENVARC:Ombix.vars", PathUse::write), config.path() + "/ombix/Ombix.vars");
    EXPECT_EQ(host_path("Work:Textures/sky.chunky", PathUse::read), "Work:Textures/sky.chunky");
    struct stat st;
    // The runtime folder was empty at the start, so asking for a path to write is what created
    // this folder, open to its owner alone.
    ASSERT_EQ(stat((runtime.path() + "/ombix").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PathsTest, EnvIsFilledFromEnvarcWhenFirstCreated) {
    std::strcpy(vars.envmapname, "kept.chunky");
    save_vars(envarc_vars_path, vars);
    // Saving to ENVARC: leaves ENV: alone; the load below creates the folder and copies the file
    // in.
    EXPECT_FALSE(test::file_exists(runtime.path() + "/ombix"));
    vars = builtin_vars;
    ASSERT_FALSE(load_vars(env_vars_path, vars).failed());
    EXPECT_STREQ(vars.envmapname, "kept.chunky");
    EXPECT_TRUE(test::file_exists(runtime.path() + "/ombix/Ombix.vars"));
}

TEST_F(PathsTest, NoFolderIsMadeForAReadWithNothingToCopy) {
    EXPECT_TRUE(load_vars(env_vars_path, vars).failed());
    EXPECT_FALSE(test::file_exists(runtime.path() + "/ombix"));
}

TEST_F(PathsTest, FallbackFolderMustBeOurOwnRealFolder) {
    env.unset("XDG_RUNTIME_DIR");
    std::string fallback = temporary.path() + "/ombix-" + std::to_string(getuid());
    // Someone planted a link where our private folder would be.
    ASSERT_EQ(symlink(config.path().c_str(), fallback.c_str()), 0);
    // An empty path is the refusal: the name exists but is a link, even though it leads to a
    // folder of the same user.
    EXPECT_EQ(host_path("ENV:Ombix.vars", PathUse::write), "");
    save_vars(env_vars_path, vars);  // silent, and nothing written through the link
    EXPECT_FALSE(test::file_exists(config.path() + "/Ombix.vars"));
    EXPECT_TRUE(load_vars(env_vars_path, vars).failed());
    // Removes just the link, not the folder it leads to; with the name free, the next call creates
    // a real folder there.
    unlink(fallback.c_str());
    EXPECT_EQ(host_path("ENV:Ombix.vars", PathUse::write), fallback + "/Ombix.vars");
    struct stat st;
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
