// Where screenshots go: $XDG_PICTURES_DIR, else the pictures folder that the
// desktop's user-dirs.dirs names, else the current folder.
#include <gtest/gtest.h>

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
