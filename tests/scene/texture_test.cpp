// The texture: name joining, the look-up order, the requester fallback and the
// reload, on the headless backend.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/texture_choice.h"
#include "app/viewer.h"
#include "base/paths.h"
#include "base/vars.h"
#include "scene/texture.h"
#include "support/test_support.h"
#include "support/viewer_fixture.h"

namespace {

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

// A viewer whose texture buffer exists (as start-up allocates it before a
// reload can happen), run in a folder of its own.
class TextureFile : public ::testing::Test {
protected:
    void SetUp() override {
        viewer.renderer.texture.envmapbuf.reset(static_cast<uint8_t*>(std::calloc(envmapsize, 1)));
        old_cwd_ = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override {
        if (old_cwd_) {
            EXPECT_EQ(chdir(old_cwd_), 0);
            std::free(old_cwd_);
        }
    }
    void set_name(const std::string& name) {
        std::strncpy(viewer.settings.vars.envmapname, name.c_str(), envmapname_size - 1);
        viewer.settings.vars.envmapname[envmapname_size - 1] = '\0';
    }
    std::string buffer() const {
        return std::string(reinterpret_cast<const char*>(viewer.renderer.texture.envmapbuf.get()), envmapsize);
    }
    void expect_ok(const Status& status) {
        EXPECT_FALSE(status.failed()) << status.message() << status.detail();
    }
    test::TempDir dir_;
    test::TestViewer t_;
    host::HeadlessHost& host = t_.host;
    Viewer& viewer = t_.viewer;
    char* old_cwd_ = nullptr;
};

TEST_F(TextureFile, OpensFromTheCurrentFolderWithoutARequester) {
    const std::string texture = pattern(envmapsize, 3);
    test::write_file(dir_.file("mine.chunky"), texture + "bytes after the texture");
    set_name("mine.chunky");
    expect_ok(load_envmap(viewer));
    EXPECT_EQ(buffer(), texture);
    EXPECT_EQ(host.counters().file_requests, 0u);
    EXPECT_EQ(t_.printed.text(), "");
}

TEST_F(TextureFile, RelativeNameFallsBackToTheDataFolder) {
    const std::string data = data_folder();
    if (data.empty()) GTEST_SKIP() << "no data folder with Ombix_envmap.chunky";
    set_name(default_envmap_name);
    expect_ok(load_envmap(viewer));
    std::string shipped = test::read_file(data + "/" + default_envmap_name);
    shipped.resize(envmapsize, '\0');
    EXPECT_EQ(buffer(), shipped);
    EXPECT_EQ(host.counters().file_requests, 0u);
}

TEST_F(TextureFile, CurrentFolderComesBeforeTheDataFolder) {
    if (data_folder().empty()) GTEST_SKIP() << "no data folder with Ombix_envmap.chunky";
    const std::string local = pattern(envmapsize, 99);
    test::write_file(dir_.file(default_envmap_name), local);
    set_name(default_envmap_name);
    expect_ok(load_envmap(viewer));
    EXPECT_EQ(buffer(), local);
}

TEST_F(TextureFile, MissingFileAsksTheRequesterAndPrintsTheName) {
    test::TempDir textures_;
    const std::string texture = pattern(envmapsize, 11);
    test::write_file(textures_.file("sky.chunky"), texture);
    set_name("no-such-texture.chunky");
    host.push_file_answer(textures_.path(), "sky.chunky");
    expect_ok(load_envmap(viewer));
    EXPECT_EQ(host.counters().file_requests, 1u);
    EXPECT_STREQ(viewer.settings.vars.envmapname, (textures_.path() + "/sky.chunky").c_str());
    EXPECT_EQ(t_.printed.text(), "envmap filename: " + textures_.path() + "/sky.chunky\n");
    EXPECT_EQ(buffer(), texture);
}

// With no texture in use yet, Cancel leaves what the requester showed: no
// folder and the default name, which is then looked up like any other.
TEST_F(TextureFile, CancelAtStartUpGivesTheDefaultName) {
    const std::string texture = pattern(envmapsize, 5);
    test::write_file(dir_.file("picked.chunky"), pattern(envmapsize, 6));
    test::write_file(dir_.file(default_envmap_name), texture);
    set_name("absent.chunky");
    host.push_file_answer(dir_.path() + "/", "picked.chunky", false);
    expect_ok(load_envmap(viewer));
    EXPECT_EQ(host.counters().file_requests, 1u);
    EXPECT_STREQ(viewer.settings.vars.envmapname, default_envmap_name);
    EXPECT_EQ(t_.printed.text(), std::string("envmap filename: ") + default_envmap_name + "\n");
    EXPECT_EQ(buffer(), texture);
}

// Cancel names the texture in use, so the same file is read again.
TEST_F(TextureFile, CancelOnReloadReloadsTheTextureInUse) {
    const std::string in_use = dir_.file("a.chunky");
    test::write_file(in_use, pattern(envmapsize, 1));
    test::write_file(dir_.file("b.chunky"), pattern(envmapsize, 2));
    set_name(in_use);
    expect_ok(load_envmap(viewer));
    test::write_file(in_use, pattern(envmapsize, 3));  // changed on disk meanwhile
    host.push_file_answer(dir_.path(), "b.chunky", false);
    EXPECT_TRUE(reload_envmap(viewer));
    EXPECT_STREQ(viewer.settings.vars.envmapname, in_use.c_str());
    EXPECT_EQ(t_.printed.text(), "envmap filename: " + in_use + "\n");
    EXPECT_EQ(buffer(), pattern(envmapsize, 3));
}

// A texture found in the data folder is named by the path it opened from.
TEST_F(TextureFile, CancelAfterTheDataFolderNamesTheFileThere) {
    const std::string data = data_folder();
    if (data.empty()) GTEST_SKIP() << "no data folder with Ombix_envmap.chunky";
    set_name(default_envmap_name);
    expect_ok(load_envmap(viewer));
    host.push_file_answer("", "", false);
    EXPECT_TRUE(reload_envmap(viewer));
    EXPECT_STREQ(viewer.settings.vars.envmapname, (data + "/" + default_envmap_name).c_str());
}

// The requester opens in the folder of the texture in use; its file field
// holds the default name the first time and the last chosen name later.
// (An unanswered requester closes with OK on what it showed.)
TEST_F(TextureFile, RequesterShowsTheFolderInUseAndTheLastChoice) {
    test::TempDir other;
    test::write_file(dir_.file("start.chunky"), pattern(envmapsize, 1));
    test::write_file(dir_.file(default_envmap_name), pattern(envmapsize, 2));
    test::write_file(other.file("b.chunky"), pattern(envmapsize, 3));
    set_name(dir_.file("start.chunky"));
    expect_ok(load_envmap(viewer));

    EXPECT_TRUE(reload_envmap(viewer));
    EXPECT_STREQ(viewer.settings.vars.envmapname, dir_.file(default_envmap_name).c_str());
    EXPECT_EQ(buffer(), pattern(envmapsize, 2));

    host.push_file_answer(other.path(), "b.chunky");
    EXPECT_TRUE(reload_envmap(viewer));
    EXPECT_EQ(buffer(), pattern(envmapsize, 3));

    EXPECT_TRUE(reload_envmap(viewer));
    EXPECT_STREQ(viewer.settings.vars.envmapname, other.file("b.chunky").c_str());
    EXPECT_EQ(host.counters().file_requests, 3u);
}

TEST_F(TextureFile, ShortFileAtStartUpLeavesTheRestZero) {
    test::write_file(dir_.file("short.chunky"), pattern(1000, 1));
    set_name("short.chunky");
    expect_ok(load_envmap(viewer));
    std::string expected = pattern(1000, 1) + std::string(envmapsize - 1000, '\0');
    EXPECT_EQ(buffer(), expected);
}

TEST_F(TextureFile, ReloadReplacesOnlyWhatTheFileHolds) {
    const std::string first = pattern(envmapsize, 20);
    test::write_file(dir_.file("first.chunky"), first);
    test::write_file(dir_.file("small.chunky"), pattern(1000, 200));
    set_name("first.chunky");
    expect_ok(load_envmap(viewer));
    // A relative choice is looked up like the start-up name.
    host.push_file_answer("", "small.chunky");
    EXPECT_TRUE(reload_envmap(viewer));
    EXPECT_STREQ(viewer.settings.vars.envmapname, "small.chunky");
    EXPECT_EQ(buffer(), pattern(1000, 200) + first.substr(1000));
}

TEST_F(TextureFile, ReloadUsesTheRequesterEvenWhenTheNameOpens) {
    test::write_file(dir_.file("a.chunky"), pattern(envmapsize, 1));
    test::write_file(dir_.file("b.chunky"), pattern(envmapsize, 2));
    set_name("a.chunky");
    host.push_file_answer(dir_.path(), "b.chunky");
    EXPECT_TRUE(reload_envmap(viewer));
    EXPECT_EQ(host.counters().file_requests, 1u);
    EXPECT_EQ(buffer(), pattern(envmapsize, 2));
}

TEST_F(TextureFile, TooLongAChoiceKeepsTheName) {
    test::write_file(dir_.file("kept.chunky"), pattern(envmapsize, 9));
    set_name("kept.chunky");
    host.push_file_answer(std::string(300, 'x'), "sky.chunky");
    EXPECT_TRUE(reload_envmap(viewer));
    EXPECT_STREQ(viewer.settings.vars.envmapname, "kept.chunky");
    EXPECT_EQ(t_.printed.text(), "envmap filename too long, keeping kept.chunky\n");
    EXPECT_EQ(buffer(), pattern(envmapsize, 9));
}

TEST_F(TextureFile, NoRequesterKeepsTheName) {
    test::write_file(dir_.file("kept.chunky"), pattern(envmapsize, 4));
    set_name("kept.chunky");
    host.fail_requesters();
    EXPECT_TRUE(reload_envmap(viewer));
    EXPECT_STREQ(viewer.settings.vars.envmapname, "kept.chunky");
    EXPECT_EQ(t_.printed.text(), "");
    EXPECT_EQ(buffer(), pattern(envmapsize, 4));
}

enum class Answer { missing_file, none, cancel };

// Sets up v for an open that fails after the requester: a texture in use that
// is then removed (Cancel names it again), or a start name that does not open
// with a requester that answers another missing file or cannot be shown.
// Returns the path the open fails on.
std::string prepare_failed_open(Viewer& v, host::HeadlessHost& h, const test::TempDir& dir, Answer answer,
                                const std::string& named) {
    v.renderer.texture.envmapbuf.reset(static_cast<uint8_t*>(std::calloc(envmapsize, 1)));
    const std::string path = dir.file(named);
    if (answer == Answer::cancel) {
        test::write_file(path, pattern(envmapsize, 8));
        std::strcpy(v.settings.vars.envmapname, path.c_str());
        EXPECT_FALSE(load_envmap(v).failed());
        std::remove(path.c_str());
        h.push_file_answer(dir.path(), "other.chunky", false);
    } else {
        std::strcpy(v.settings.vars.envmapname, dir.file("absent.chunky").c_str());
        if (answer == Answer::none) h.fail_requesters();
        else h.push_file_answer(dir.path(), "also-absent.chunky");
    }
    return path;
}

// At start-up, with no texture yet, a texture that does not open ends the
// program with the documented message.
TEST_F(TextureFile, FailedOpenAtStartUpEndsTheProgram) {
    const struct {
        const char* name;
        Answer answer;
        const char* named;  // the name the open failed on, in the folder
    } cases[] = {
        {"requester answers a missing file", Answer::missing_file, "also-absent.chunky"},
        {"no requester", Answer::none, "absent.chunky"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestViewer fresh;
        Viewer& v = fresh.viewer;
        const std::string named = prepare_failed_open(v, fresh.host, dir_, c.answer, c.named);
        Status status = load_envmap(v);
        ASSERT_TRUE(status.failed());
        EXPECT_EQ(status.message(), "envmap file open error\n");
        EXPECT_EQ(status.exit_code(), 20);
        EXPECT_EQ(status.detail(), "cannot open texture '" + named + "': No such file or directory");
        EXPECT_STREQ(v.settings.vars.envmapname, named.c_str());
    }
}

// While the viewer runs, a chosen texture that does not open is refused: the
// texture in use and its name stay, the status line and standard error say so.
TEST_F(TextureFile, FailedOpenOnReloadKeepsTheTextureInUse) {
    const struct {
        const char* name;
        Answer answer;
        const char* named;
    } cases[] = {
        {"requester answers a missing file", Answer::missing_file, "also-absent.chunky"},
        {"no requester", Answer::none, "absent.chunky"},
        {"cancelled, texture in use gone", Answer::cancel, "gone.chunky"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestViewer fresh;
        Viewer& v = fresh.viewer;
        const std::string named = prepare_failed_open(v, fresh.host, dir_, c.answer, c.named);
        const std::string name_before = v.settings.vars.envmapname;
        std::memset(v.renderer.texture.envmapbuf.get(), 0x5a, envmapsize);
        testing::internal::CaptureStderr();
        const bool loaded = reload_envmap(v);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(loaded);
        EXPECT_EQ(said, "ombix-test: cannot open texture '" + named + "': No such file or directory\n");
        EXPECT_STREQ(v.settings.status.status_text, "cannot open that texture, keeping this one");
        EXPECT_EQ(v.settings.vars.envmapname, name_before);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.renderer.texture.envmapbuf.get()), envmapsize),
                  std::string(envmapsize, '\x5a'));
    }
}

}  // namespace
