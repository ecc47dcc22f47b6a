// Bad input that strangers' files can bring, beyond what the reader's own
// tables cover: each ends in a stated, harmless outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "core/console.h"
#include "core/paths.h"
#include "display/platform/headless.h"
#include "core/vars.h"
#include "scene/texture.h"
#include "support/test_support.h"

namespace {

TEST(HostileVars, TenThousandCharacterNameIsCut) {
    test::reset_everything();
    std::string text = "gammas: 1 1 1\nrotate: 0\nobj style: 1\nclear style: 0\nfps: 1\ndots: 0\n"
                       "dot lum: 1\ndot lum in blur: 1\ninternal c2p enabled: 0\nenvmap filename: " +
                       std::string(10000, 'a') + "\nModeID: 0\nwidth: 400\nheight: 300\n";
    parse_vars(text.data(), text.size(), viewer_vars);
    EXPECT_EQ(std::strlen(viewer_vars.envmapname), envmapname_size - 1);
    EXPECT_EQ(viewer_vars.width, 400);
    EXPECT_EQ(viewer_vars.height, 300);
}

class HostileFolders : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_everything();
        env.set("XDG_RUNTIME_DIR", runtime.path().c_str());
        env.set("XDG_CONFIG_HOME", config.path().c_str());
        env.set("TMPDIR", temporary.path().c_str());
    }
    test::ScopedEnv env;
    test::TempDir runtime, config, temporary;
};

TEST_F(HostileFolders, SettingsFolderThatIsAFile) {
    test::write_file(runtime.path() + "/ombix", "not a folder");
    test::write_file(config.path() + "/ombix", "not a folder");
    EXPECT_EQ(load_vars(env_vars_path), 0);
    EXPECT_EQ(load_vars(envarc_vars_path), 0);
    save_vars(env_vars_path);
    save_vars(envarc_vars_path);
    EXPECT_EQ(test::read_file(runtime.path() + "/ombix"), "not a folder");
    EXPECT_EQ(test::read_file(config.path() + "/ombix"), "not a folder");
}

TEST_F(HostileFolders, FallbackFolderOwnedBySomeoneElse) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    env.unset("XDG_RUNTIME_DIR");
    std::string fallback = temporary.path() + "/ombix-" + std::to_string(getuid());
    ASSERT_EQ(mkdir(fallback.c_str(), 0777), 0);
    ASSERT_EQ(chown(fallback.c_str(), 65534, 65534), 0);
    test::write_file(fallback + "/Ombix.vars", "obj style: 5\n");
    EXPECT_EQ(load_vars(env_vars_path), 0);
    save_vars(env_vars_path);
    EXPECT_EQ(test::read_file(fallback + "/Ombix.vars"), "obj style: 5\n");
    EXPECT_EQ(viewer_vars.obj_style, 1);
}

TEST_F(HostileFolders, UnreadableSettingsFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    save_vars(env_vars_path);
    std::string file = runtime.path() + "/ombix/Ombix.vars";
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    EXPECT_EQ(load_vars(env_vars_path), 0);
}

// A texture of 0 bytes leaves the zeroed buffer; one of a megabyte gives its
// first 65536 bytes. Both start and run normally.
TEST(HostileTexture, EmptyAndOversizedFiles) {
    test::TempDir work, runtime;
    std::string object = work.file("tri.lwo");
    test::write_file(object, test::lwob(test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0}) + test::pols({{0, 1, 2}})));
    std::filesystem::create_directories(runtime.path() + "/ombix");
    for (std::size_t size : {std::size_t{0}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        test::write_file(work.file("tex.chunky"), std::string(size, '\x80'));
        test::write_file(runtime.path() + "/ombix/Ombix.vars",
                         "gammas: 1 1 1\nrotate: 0\nobj style: 2\nclear style: 0\nfps: 1\ndots: 0\n"
                         "dot lum: 1\ndot lum in blur: 1\ninternal c2p enabled: 0\n"
                         "envmap filename: " + work.file("tex.chunky") + "\n");
        auto r = test::run_child({test::build_dir() + "/tests/ombix-headless", object},
                                 {{"XDG_RUNTIME_DIR", runtime.path()}, {"XDG_CONFIG_HOME", work.path()}});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_NE(r.out.find("number of frames: 1\n"), std::string::npos);
    }
    test::reset_everything();
    envmapbuf = static_cast<uint8_t*>(std::calloc(envmapsize, 1));
    std::string big(std::size_t{1} << 20, '\x01');
    big[envmapsize - 1] = '\x02';
    big[envmapsize] = '\x03';
    test::write_file(work.file("big.chunky"), big);
    std::strcpy(viewer_vars.envmapname, work.file("big.chunky").c_str());
    load_envmap();
    EXPECT_EQ(envmapbuf[envmapsize - 1], 2);
    test::write_file(work.file("empty.chunky"), "");
    std::strcpy(viewer_vars.envmapname, work.file("empty.chunky").c_str());
    load_envmap();
    EXPECT_EQ(envmapbuf[0], 1);  // nothing arrived, so nothing changed
    test::reset_everything();
}

}  // namespace

namespace {

// A requester answer naming a folder (an empty file field) is not a texture:
// the reload ends the program as for any file that does not open.
TEST(HostileTexture, FolderChosenInTheRequesterDoesNotOpen) {
    test::TempDir folder;
    EXPECT_EXIT(
        {
            set_console(stderr);
            test::reset_everything();
            envmapbuf = static_cast<uint8_t*>(std::calloc(envmapsize, 1));
            headless::push_file_answer(folder.path(), "");
            reload_envmap();
        },
        ::testing::ExitedWithCode(20), "envmap file open error");
}

}  // namespace
