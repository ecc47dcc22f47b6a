// The texture: name joining, the look-up order, the requester fallback and the
// reload, on the headless backend.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/paths.h"
#include "core/vars.h"
#include "display/platform/headless.h"
#include "scene/texture.h"
#include "scene_fixture.h"

namespace {

using scene_test::ConsoleCapture;

TEST(JoinEnvmapName, JoinsDrawerAndFile) {
    struct Case {
        const char* drawer;
        const char* file;
        const char* joined;
    } cases[] = {
        {"Work:Textures", "sky.chunky", "Work:Textures/sky.chunky"},
        {"Work:", "sky.chunky", "Work:sky.chunky"},
        {"Work:Textures/", "sky.chunky", "Work:Textures/sky.chunky"},
        {"", "sky.chunky", "sky.chunky"},
        {"/home/user/tex", "a.chunky", "/home/user/tex/a.chunky"},
        {"/", "a.chunky", "/a.chunky"},
        {"drawer", "", "drawer/"},
    };
    for (const Case& c : cases) {
        char out[envmapname_size];
        ASSERT_TRUE(join_envmap_name(c.drawer, c.file, out, sizeof out));
        EXPECT_STREQ(out, c.joined);
    }
}

TEST(JoinEnvmapName, RefusesANameThatDoesNotFit) {
    char out[envmapname_size];
    std::strcpy(out, "kept");
    // 270 + "/" + 4 = 275 characters and the NUL: fits exactly.
    std::string drawer(270, 'd');
    ASSERT_TRUE(join_envmap_name(drawer.c_str(), "f.ch", out, sizeof out));
    EXPECT_EQ(std::strlen(out), 275u);
    // One more character does not.
    std::strcpy(out, "kept");
    EXPECT_FALSE(join_envmap_name(drawer.c_str(), "f.chu", out, sizeof out));
    EXPECT_STREQ(out, "kept");
    // The separator counts too.
    std::string full(271, 'd');
    EXPECT_FALSE(join_envmap_name(full.c_str(), "f.ch", out, sizeof out));
    EXPECT_TRUE(join_envmap_name((full + "/").c_str(), "f.c", out, sizeof out));
}

// A texture of the given size whose bytes count up from start.
std::string pattern(std::size_t size, int start) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((start + i * 7) & 0xFF);
    return bytes;
}

class Texture : public scene_test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        envmapbuf = static_cast<uint8_t*>(std::calloc(envmapsize, 1));
        old_cwd_ = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override {
        if (old_cwd_) {
            EXPECT_EQ(chdir(old_cwd_), 0);
            std::free(old_cwd_);
        }
        SceneTest::TearDown();
    }
    void set_name(const std::string& name) {
        std::strncpy(viewer_vars.envmapname, name.c_str(), envmapname_size - 1);
        viewer_vars.envmapname[envmapname_size - 1] = '\0';
    }
    std::string buffer() const { return std::string(reinterpret_cast<char*>(envmapbuf), envmapsize); }
    char* old_cwd_ = nullptr;
};

TEST_F(Texture, OpensFromTheCurrentFolderWithoutARequester) {
    const std::string texture = pattern(envmapsize, 3);
    test::write_file(dir_.file("mine.chunky"), texture + "bytes after the texture");
    set_name("mine.chunky");
    ConsoleCapture console;
    load_envmap();
    EXPECT_EQ(buffer(), texture);
    EXPECT_EQ(headless::counters().file_requests, 0u);
    EXPECT_EQ(console.text(), "");
}

TEST_F(Texture, RelativeNameFallsBackToTheDataFolder) {
    const std::string data = data_folder();
    if (data.empty()) GTEST_SKIP() << "no data folder with Ombix_envmap.chunky";
    set_name(default_envmap_name);
    load_envmap();
    std::string shipped = test::read_file(data + "/" + default_envmap_name);
    shipped.resize(envmapsize, '\0');
    EXPECT_EQ(buffer(), shipped);
    EXPECT_EQ(headless::counters().file_requests, 0u);
}

TEST_F(Texture, CurrentFolderComesBeforeTheDataFolder) {
    if (data_folder().empty()) GTEST_SKIP() << "no data folder with Ombix_envmap.chunky";
    const std::string local = pattern(envmapsize, 99);
    test::write_file(dir_.file(default_envmap_name), local);
    set_name(default_envmap_name);
    load_envmap();
    EXPECT_EQ(buffer(), local);
}

TEST_F(Texture, MissingFileAsksTheRequesterAndPrintsTheName) {
    test::TempDir textures_;
    const std::string texture = pattern(envmapsize, 11);
    test::write_file(textures_.file("sky.chunky"), texture);
    set_name("no-such-texture.chunky");
    headless::push_file_answer(textures_.path(), "sky.chunky");
    ConsoleCapture console;
    load_envmap();
    EXPECT_EQ(headless::counters().file_requests, 1u);
    EXPECT_STREQ(viewer_vars.envmapname, (textures_.path() + "/sky.chunky").c_str());
    EXPECT_EQ(console.text(), "envmap filename: " + textures_.path() + "/sky.chunky\n");
    EXPECT_EQ(buffer(), texture);
}

TEST_F(Texture, CancelledRequesterStillGivesTheName) {
    const std::string texture = pattern(envmapsize, 5);
    test::write_file(dir_.file("picked.chunky"), texture);
    set_name("absent.chunky");
    headless::push_file_answer(dir_.path() + "/", "picked.chunky", false);
    load_envmap();
    EXPECT_STREQ(viewer_vars.envmapname, (dir_.path() + "/picked.chunky").c_str());
    EXPECT_EQ(buffer(), texture);
}

TEST_F(Texture, ShortFileAtStartUpLeavesTheRestZero) {
    test::write_file(dir_.file("short.chunky"), pattern(1000, 1));
    set_name("short.chunky");
    load_envmap();
    std::string expected = pattern(1000, 1) + std::string(envmapsize - 1000, '\0');
    EXPECT_EQ(buffer(), expected);
}

TEST_F(Texture, ReloadReplacesOnlyWhatTheFileHolds) {
    const std::string first = pattern(envmapsize, 20);
    test::write_file(dir_.file("first.chunky"), first);
    test::write_file(dir_.file("small.chunky"), pattern(1000, 200));
    set_name("first.chunky");
    load_envmap();
    // A relative choice is looked up like the start-up name.
    headless::push_file_answer("", "small.chunky");
    reload_envmap();
    EXPECT_STREQ(viewer_vars.envmapname, "small.chunky");
    EXPECT_EQ(buffer(), pattern(1000, 200) + first.substr(1000));
}

TEST_F(Texture, ReloadUsesTheRequesterEvenWhenTheNameOpens) {
    test::write_file(dir_.file("a.chunky"), pattern(envmapsize, 1));
    test::write_file(dir_.file("b.chunky"), pattern(envmapsize, 2));
    set_name("a.chunky");
    headless::push_file_answer(dir_.path(), "b.chunky");
    reload_envmap();
    EXPECT_EQ(headless::counters().file_requests, 1u);
    EXPECT_EQ(buffer(), pattern(envmapsize, 2));
}

TEST_F(Texture, TooLongAChoiceKeepsTheName) {
    test::write_file(dir_.file("kept.chunky"), pattern(envmapsize, 9));
    set_name("kept.chunky");
    headless::push_file_answer(std::string(300, 'x'), "sky.chunky");
    ConsoleCapture console;
    reload_envmap();
    EXPECT_STREQ(viewer_vars.envmapname, "kept.chunky");
    EXPECT_EQ(console.text(), "envmap filename too long, keeping kept.chunky\n");
    EXPECT_EQ(buffer(), pattern(envmapsize, 9));
}

TEST_F(Texture, NoRequesterKeepsTheName) {
    test::write_file(dir_.file("kept.chunky"), pattern(envmapsize, 4));
    set_name("kept.chunky");
    headless::fail_requesters();
    ConsoleCapture console;
    reload_envmap();
    EXPECT_STREQ(viewer_vars.envmapname, "kept.chunky");
    EXPECT_EQ(console.text(), "");
    EXPECT_EQ(buffer(), pattern(envmapsize, 4));
}

struct OpenFailure {
    const char* name;
    void (*run)();
    bool requesters_fail;
};

TEST_F(Texture, FailedOpenAfterTheRequesterEndsTheProgram) {
    const OpenFailure cases[] = {
        {"start-up, requester answers a missing file", load_envmap, false},
        {"start-up, no requester", load_envmap, true},
        {"reload, requester answers a missing file", reload_envmap, false},
        {"reload, no requester", reload_envmap, true},
    };
    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.name);
        set_name("absent.chunky");
        EXPECT_EXIT(
            {
                set_console(stderr);
                if (c.requesters_fail) headless::fail_requesters();
                else headless::push_file_answer(dir_.path(), "also-absent.chunky");
                c.run();
            },
            ::testing::ExitedWithCode(20), scene_test::last_line("envmap file open error\n"));
    }
}

}  // namespace
