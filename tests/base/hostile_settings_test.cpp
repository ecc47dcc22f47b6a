// Settings files and folders that strangers' hands can bring: each ends in a
// stated, harmless outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/paths.h"
#include "base/vars.h"
#include "base/settings_fixture.h"
#include "support/test_support.h"

namespace {

TEST(HostileVars, TenThousandCharacterNameIsCut) {
    ViewerVars vars = builtin_vars;
    // The overlong name stands in the middle of the text, so the width and height after it show
    // that parsing picks up again at the next line.
    std::string text = "gammas: 1 1 1\nrotate: 0\nobj style: 1\nclear style: 0\nfps: 1\ndots: 0\n"
                       "dot lum: 1\ndot lum in blur: 1\ninternal c2p enabled: 0\nenvmap filename: " +
                       std::string(10000, 'a') + "\nModeID: 0\nwidth: 400\nheight: 300\n";
    parse_vars(text.data(), text.size(), vars);
    // The last byte of the field is kept for the terminating zero.
    EXPECT_EQ(std::strlen(vars.envmapname), envmapname_size - 1);
    EXPECT_EQ(vars.width, 400);
    EXPECT_EQ(vars.height, 300);
}

using HostileFolders = test::SettingsFoldersTest;

// A regular file holds the name that both the ENV: and the ENVARC: settings need for their folder.
// Loads must fail, and saves must not replace the file to make room.
TEST_F(HostileFolders, SettingsFolderThatIsAFile) {
    test::write_file(runtime.path() + "/ombix", "not a folder");
    test::write_file(config.path() + "/ombix", "not a folder");
    EXPECT_TRUE(load_vars(env_vars_path, vars).failed());
    EXPECT_TRUE(load_vars(envarc_vars_path, vars).failed());
    save_vars(env_vars_path, vars);
    save_vars(envarc_vars_path, vars);
    EXPECT_EQ(test::read_file(runtime.path() + "/ombix"), "not a folder");
    EXPECT_EQ(test::read_file(config.path() + "/ombix"), "not a folder");
}

TEST_F(HostileFolders, FallbackFolderOwnedBySomeoneElse) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    env.unset("XDG_RUNTIME_DIR");
    std::string fallback = temporary.path() + "/ombix-" + std::to_string(getuid());
    ASSERT_EQ(mkdir(fallback.c_str(), 0777), 0);
    ASSERT_EQ(chown(fallback.c_str(), 65534, 65534), 0);
    // Root can write here whoever owns the folder, so the file is present and readable; a failing
    // load is therefore due to the folder's owner.
    test::write_file(fallback + "/Ombix.vars", "obj style: 5\n");
    EXPECT_TRUE(load_vars(env_vars_path, vars).failed());
    save_vars(env_vars_path, vars);
    EXPECT_EQ(test::read_file(fallback + "/Ombix.vars"), "obj style: 5\n");
    // The file says 5, so a value still at 1 shows that nothing was taken from it.
    EXPECT_EQ(vars.obj_style, 1);
}

// A settings file that is a FIFO or a folder counts as one that cannot be
// opened: the read neither waits for a writer nor takes the folder's bytes.
TEST_F(HostileFolders, SettingsFileThatIsAFifoOrAFolder) {
    std::string folder = runtime.path() + "/ombix";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // Nobody ever opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test here.
    ASSERT_EQ(mkfifo((folder + "/Ombix.vars").c_str(), 0600), 0);
    EXPECT_TRUE(load_vars(env_vars_path, vars).failed());
    // The FIFO has to go first, because mkdir fails on a name that exists.
    ASSERT_EQ(unlink((folder + "/Ombix.vars").c_str()), 0);
    ASSERT_EQ(mkdir((folder + "/Ombix.vars").c_str(), 0700), 0);
    EXPECT_TRUE(load_vars(env_vars_path, vars).failed());
    // Comparing the formatted text covers all the settings it contains at once: neither failed
    // load may have altered one of them.
    EXPECT_EQ(format_vars(vars), format_vars(test::startup_vars()));
}

TEST_F(HostileFolders, UnreadableSettingsFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    // Saving first makes sure the file exists, so the load below fails because of mode 0 and not
    // because the file is absent.
    save_vars(env_vars_path, vars);
    std::string file = runtime.path() + "/ombix/Ombix.vars";
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    EXPECT_TRUE(load_vars(env_vars_path, vars).failed());
}

}  // namespace
