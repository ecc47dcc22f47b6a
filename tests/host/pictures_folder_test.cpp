// Where screenshots go: $XDG_PICTURES_DIR, else the pictures folder that the
// desktop's user-dirs.dirs names, else the current folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "base/paths.h"
#include "host/png/screenshot_folder.h"
#include "support/test_support.h"

namespace {

class PicturesFolder : public ::testing::Test {
protected:
    void SetUp() override {
        env.unset("XDG_PICTURES_DIR");
        env.set("HOME", "/home/someone");
        env.set("XDG_CONFIG_HOME", config.path());
    }
    void user_dirs(const std::string& text) { test::write_file(config.file("user-dirs.dirs"), text); }
    test::TempDir config;
    test::ScopedEnv env;
};

TEST_F(PicturesFolder, ReadsUserDirsAsXdgUserDirDoes) {
    const struct {
        const char* file;
        const char* folder;
    } cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/someone/Bilder"},
        {"  XDG_PICTURES_DIR = \"/srv/photos/\"\n", "/srv/photos"},
        {"XDG_PICTURES_DIR=\"$HOME/My\\ \\\"Pics\\\"\"\n", "/home/someone/My \"Pics\""},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/someone"},
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/someone/b"},  // the last holds
        // Not what xdg-user-dir takes: relative, unquoted, unterminated, other names.
        {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},
        {"XDG_PICTURES_DIR=$HOME/Pictures\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\n", ""},
        {"#XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_PICTURES_DIRS=\"/x\"\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        user_dirs(c.file);
        EXPECT_EQ(user_folder("XDG_PICTURES_DIR"), c.folder);
    }
}

TEST_F(PicturesFolder, EnvironmentFirstThenUserDirsThenTheCurrentFolder) {
    EXPECT_EQ(host::screenshot_path("shot.png"), "shot.png");  // no user-dirs.dirs
    test::TempDir pictures;
    user_dirs("XDG_PICTURES_DIR=\"" + pictures.path() + "\"\n");
    EXPECT_EQ(host::screenshot_path("shot.png"), pictures.file("shot.png"));
    test::write_file(pictures.file("shot.png"), "taken");
    EXPECT_EQ(host::screenshot_path("shot.png"), pictures.file("shot-2.png"));
    test::TempDir chosen;
    env.set("XDG_PICTURES_DIR", chosen.path());
    EXPECT_EQ(host::screenshot_path("shot.png"), chosen.file("shot.png"));
    env.set("XDG_PICTURES_DIR", "relative");  // ignored, as the conventions ask
    EXPECT_EQ(host::screenshot_path("shot.png"), pictures.file("shot-2.png"));
}

}  // namespace

namespace {

// A screenshot is always a new file: names taken by a file, a link or a FIFO
// are passed over (never overwritten, written through or waited on), and
// when every name is taken the save fails and says so.
TEST_F(PicturesFolder, AScreenshotIsANewFileUnderTheFirstFreeName) {
    test::TempDir pictures;
    env.set("XDG_PICTURES_DIR", pictures.path());
    uint8_t pixels[16 * 16] = {};
    Bitmap frame{16, 16, pixels};
    Palette palette{};
    test::write_file(pictures.file("shot.png"), "an older picture");
    ASSERT_EQ(::mkfifo(pictures.file("shot-2.png").c_str(), 0600), 0);
    test::write_file(pictures.file("elsewhere"), "kept");
    ASSERT_EQ(::symlink(pictures.file("elsewhere").c_str(), pictures.file("shot-3.png").c_str()), 0);
    std::string where;
    Status saved = host::save_new_screenshot("shot.png", frame, palette, where);
    ASSERT_FALSE(saved.failed()) << saved.message();
    EXPECT_EQ(where, pictures.file("shot-4.png"));
    EXPECT_EQ(test::read_file(pictures.file("shot-4.png")).substr(1, 3), "PNG");
    EXPECT_EQ(test::read_file(pictures.file("shot.png")), "an older picture");
    EXPECT_EQ(test::read_file(pictures.file("elsewhere")), "kept");

    for (int n = 5; n <= host::max_screenshot_number; ++n)
        test::write_file(host::screenshot_candidate("shot.png", n), "taken");
    saved = host::save_new_screenshot("shot.png", frame, palette, where);
    EXPECT_TRUE(saved.failed());
    EXPECT_EQ(saved.message(), "every name from " + pictures.file("shot.png") + " to " + pictures.file("shot-999.png") +
                          " is taken");
    EXPECT_EQ(test::read_file(pictures.file("shot-999.png")), "taken");
}

}  // namespace
