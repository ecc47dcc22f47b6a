// The texture's file requester: where it opens, what it holds, and what OK
// and Cancel leave in use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "app/app_fixture.h"
#include "app/startup.h"
#include "app/texture_choice.h"
#include "base/paths.h"
#include "scene/texture.h"
#include "support/test_support.h"
#include "support/viewer_fixture.h"

namespace {

// Runs the test from an empty folder, so that a relative texture name opens
// from the data folder; the former folder is restored afterwards.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& path) {
        char here[4096];
        if (!getcwd(here, sizeof here) || chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed");
        former_ = here;
    }
    ~ScopedWorkingFolder() { (void)chdir(former_.c_str()); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::string former_;
};

// The first bytes of the buffer equal the first bytes of the file.
bool holds_file(const uint8_t* buffer, const std::string& path) {
    std::string bytes = test::read_file(path);
    std::size_t n = std::min(bytes.size(), static_cast<std::size_t>(envmapsize));
    return n > 0 && std::memcmp(buffer, bytes.data(), n) == 0;
}

class TextureChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(data_folder().empty()) << "the data folder with the default texture is needed";
        test::write_file(textures.file("sky.chunky"), std::string(4000, '\x21') + std::string(4000, '\x42'));
    }
    std::string data_texture() const { return data_folder() + "/" + default_envmap_name; }

    test::TempDir empty, textures;
    ScopedWorkingFolder working{empty.path()};
    test::TestViewer t;
    Viewer& viewer = t.viewer;
};

// Cancel after the reload key names the texture in use, whether it came from
// a folder of its own or from the data folder: that file is read again.
TEST_F(TextureChoiceTest, CancelReloadsTheTextureInUse) {
    struct Case {
        std::string name;      // as the settings give it
        std::string in_use;    // where it opens
    };
    const Case cases[] = {
        {textures.file("sky.chunky"), textures.file("sky.chunky")},
        {default_envmap_name, data_texture()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestViewer fresh;
        std::strcpy(fresh.viewer.settings.vars.envmapname, c.name.c_str());
        ASSERT_FALSE(load_envmap(fresh.viewer).failed());
        EXPECT_EQ(fresh.viewer.renderer.texture.path_in_use, c.in_use);
        uint8_t* buffer = fresh.viewer.renderer.texture.envmapbuf.get();
        std::memset(buffer, 0x55, envmapsize);
        fresh.host.push_file_answer(textures.path(), "other.chunky", false);
        ASSERT_TRUE(reload_envmap(fresh.viewer));
        EXPECT_EQ(std::string(fresh.viewer.settings.vars.envmapname), c.in_use);
        EXPECT_EQ(fresh.printed.text(), "envmap filename: " + c.in_use + "\n");
        EXPECT_TRUE(holds_file(buffer, c.in_use));
        EXPECT_EQ(fresh.host.counters().file_requests, 1u);
    }
}

// The requester opens in the folder of the texture in use; its file field
// holds the default name the first time and the name last chosen later. An
// answer without a choice closes with OK on what it showed.
TEST_F(TextureChoiceTest, RequesterOpensInTheFolderOfTheTextureInUse) {
    test::write_file(textures.file(default_envmap_name), std::string(100, '\x03'));
    test::write_file(textures.file("b.chunky"), std::string(100, '\x04'));
    std::strcpy(viewer.settings.vars.envmapname, textures.file("sky.chunky").c_str());
    ASSERT_FALSE(load_envmap(viewer).failed());
    ASSERT_TRUE(reload_envmap(viewer));  // shown: the texture's folder, the default name
    EXPECT_EQ(std::string(viewer.settings.vars.envmapname), textures.file(default_envmap_name));
    EXPECT_EQ(viewer.renderer.texture.envmapbuf.get()[0], 3);
    t.host.push_file_answer(textures.path(), "b.chunky");
    ASSERT_TRUE(reload_envmap(viewer));
    ASSERT_TRUE(reload_envmap(viewer));  // shown: the name last chosen
    EXPECT_EQ(std::string(viewer.settings.vars.envmapname), textures.file("b.chunky"));
    EXPECT_EQ(viewer.renderer.texture.envmapbuf.get()[0], 4);
    EXPECT_EQ(t.printed.text(), "envmap filename: " + textures.file(default_envmap_name) + "\n" +
                                    "envmap filename: " + textures.file("b.chunky") + "\n" +
                                    "envmap filename: " + textures.file("b.chunky") + "\n");
}

// At start-up no texture is in use yet: Cancel leaves what the requester
// showed, the default name without a folder, which opens from the data folder.
TEST_F(TextureChoiceTest, CancelAtStartUpLeavesTheDefaultName) {
    std::strcpy(viewer.settings.vars.envmapname, "missing.chunky");
    t.host.push_file_answer(textures.path(), "sky.chunky", false);
    Status status = load_envmap(viewer);
    ASSERT_FALSE(status.failed()) << status.detail();
    EXPECT_STREQ(viewer.settings.vars.envmapname, default_envmap_name);
    EXPECT_EQ(viewer.renderer.texture.path_in_use, data_texture());
    EXPECT_EQ(t.printed.text(), std::string("envmap filename: ") + default_envmap_name + "\n");
    EXPECT_TRUE(holds_file(viewer.renderer.texture.envmapbuf.get(), data_texture()));
}

// A whole run: Cancel on the reload key keeps the run going with the same
// texture, also when a quit arrives in the same batch of input.
TEST_F(TextureChoiceTest, RunGoesOnAfterACancelledReload) {
    struct Case {
        const char* what;
        uint32_t quit_iteration;
        host::InputEvent quit;
        const char* frames;
    };
    const Case cases[] = {
        {"quit in the same batch", 1, test::quit_event(), "number of frames: 1\n"
                                                           "all time: 0.062500  average frametime: 0.062500\n"
                                                           "average framerate: 16.000000 fps\n"},
        {"Esc two frames later", 3, test::key(27), "number of frames: 3\n"
                                                   "all time: 0.187500  average frametime: 0.062500\n"
                                                   "average framerate: 16.000000 fps\n"},
    };
    test::SettingsFolders folders;
    test::write_file(textures.file("cube.lwo"), test::cube_lwob());
    ASSERT_EQ(mkdir((folders.runtime.path() + "/ombix").c_str(), 0700), 0);
    test::write_file(folders.env_file(), "gammas: 1 1 1\nrotate: 0\nobj style: 1\nclear style: 0\nfps: 1\n"
                                         "dots: 0\ndot lum: 25600\ndot lum in blur: 2560\n"
                                         "internal c2p enabled: 0\nenvmap filename: " +
                                             textures.file("sky.chunky") + "\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestViewer run;
        run.host.set_clock(1000000, 15625);  // 1/64 s per reading, exact in binary
        run.host.push_event(1, test::key('t'));
        run.host.push_event(c.quit_iteration, c.quit);
        run.host.push_file_answer("", "", false);
        std::string object = textures.file("cube.lwo");
        char program[] = "ombix-test";
        char* argv[] = {program, object.data(), nullptr};
        EXPECT_EQ(run_viewer(run.viewer, 2, argv), 0);
        EXPECT_EQ(run.printed.text(), "envmap filename: " + textures.file("sky.chunky") + "\n" + c.frames +
                                          "freescreenbuffers ...\nchangescreenbuffer done\n"
                                          "done 0\ndone 1\ndone 2\n");
        EXPECT_EQ(run.host.counters().file_requests, 1u);
    }
}

}  // namespace
