// The private fallback folder of ENV: (without XDG_RUNTIME_DIR): used only
// when it is a real folder of ours that no one else can write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/paths.h"
#include "base/vars.h"
#include "support/test_support.h"

namespace {

class EnvFallback : public ::testing::Test {
protected:
    // Without XDG_RUNTIME_DIR the ENV: folder is looked for under TMPDIR, with the user's number
    // in its name. Pointing TMPDIR and XDG_CONFIG_HOME into tmp keeps the tests away from the real
    // settings.
    void SetUp() override {
        env.unset("XDG_RUNTIME_DIR");
        env.set("TMPDIR", tmp.path());
        env.set("XDG_CONFIG_HOME", tmp.path() + "/config");
        folder = tmp.path() + "/ombix-" + std::to_string(getuid());
    }
    test::TempDir tmp;
    test::ScopedEnv env;
    std::string folder;
};

TEST_F(EnvFallback, IsMadePrivateOnFirstSave) {
    ViewerVars vars = builtin_vars;
    save_vars("ENV:Ombix.vars", vars);
    struct stat st;
    // lstat does not follow links, so the S_ISDIR check below proves a real folder and not a link
    // to one.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(test::file_exists(folder + "/Ombix.vars"));
}

TEST_F(EnvFallback, AFolderOfOursThatOthersCanWriteIsRefused) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // The mode given to mkdir is reduced by the umask (0777 would become 0755 under 022), so the
    // open permissions need a chmod of their own.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // Another user could have planted a link here that a save would follow.
    std::string elsewhere = tmp.path() + "/elsewhere.vars";
    test::write_file(elsewhere, "obj style: 5\n");
    ASSERT_EQ(::symlink(elsewhere.c_str(), (folder + "/Ombix.vars").c_str()), 0);
    EXPECT_EQ(host_path("ENV:Ombix.vars", PathUse::write), "");
    EXPECT_EQ(host_path("ENV:Ombix.vars", PathUse::read), "");
    ViewerVars vars = builtin_vars;
    save_vars("ENV:Ombix.vars", vars);
    // The planted link leads here, so unchanged content shows that the save did not write through
    // it.
    EXPECT_EQ(test::read_file(elsewhere), "obj style: 5\n");
    EXPECT_TRUE(load_vars("ENV:Ombix.vars", vars).failed());
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    // Refusing the folder does not tighten its mode either; it is left exactly as found.
    EXPECT_EQ(st.st_mode & 0777, 0777u);
}

TEST_F(EnvFallback, ALinkInPlaceOfTheFolderIsRefused) {
    std::string elsewhere = tmp.path() + "/elsewhere";
    // The link's target is itself a private folder of ours, so the link is the only reason left
    // for a refusal.
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
    EXPECT_EQ(host_path("ENV:Ombix.vars", PathUse::write), "");
    EXPECT_EQ(host_path("ENV:Ombix.vars", PathUse::read), "");
    ViewerVars vars = builtin_vars;
    save_vars("ENV:Ombix.vars", vars);
    EXPECT_FALSE(test::file_exists(elsewhere + "/Ombix.vars"));
    EXPECT_TRUE(load_vars("ENV:Ombix.vars", vars).failed());
}

}  // namespace
