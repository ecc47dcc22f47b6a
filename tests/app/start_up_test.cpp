// The one start-up as the viewer, ombix-render and the page describe their
// runs to it: where the settings come from and what goes over them, a given
// display, the mouse, frames from black and the overlay.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/app_fixture.h"
#include "app/release.h"
#include "app/startup.h"
#include "support/viewer_fixture.h"

namespace {

// The object file goes into a folder of its own, apart from the settings folders. gtest builds a
// new fixture for each test, so a settings file saved by one test comes from that test's own body.
class StartUpTest : public ::testing::Test {
protected:
    // Returns the path by value. Callers keep it in a local string, because StartUp gets only its
    // c_str() and the pointer must stay valid through start_viewer.
    std::string cube() {
        const std::string path = work_.file("cube.lwo");
        test::write_file(path, test::cube_lwob());
        return path;
    }
    test::SettingsFolders folders_;
    test::TempDir work_;
};

// The size is in bytes, whatever the buffer holds, and a size of zero counts as all zero.
bool all_zero(const uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// No settings are saved here, which is the case where a display choice would otherwise be due. The
// request counter staying at 0 shows that the given 200 x 120 was taken without it.
TEST_F(StartUpTest, WithoutASettingsFileAGivenDisplayIsOpenedWithoutAsking) {
    const std::string object = cube();
    test::TestViewer t;
    StartUp start;
    start.object = object.c_str();
    start.display = host::DisplayMode{0, 200, 120};
    Started started = start_viewer(t.viewer, start);
    ASSERT_FALSE(started.status.failed()) << started.status.message() << started.status.detail();
    EXPECT_TRUE(started.frames);
    EXPECT_EQ(t.host.counters().screenmode_requests, 0u);
    EXPECT_EQ(t.viewer.renderer.target.width, 200);
    EXPECT_EQ(t.viewer.renderer.target.height, 120);
    EXPECT_STREQ(t.viewer.settings.status.status_text, "Ombix");
    EXPECT_EQ(finish(t.viewer, started.status), 0);
}

TEST_F(StartUpTest, OverridesGoOverTheSettingsFileAndAGivenSettingsReplaceIt) {
    ViewerVars on_file = builtin_vars;
    std::strcpy(on_file.envmapname, default_envmap_name);
    on_file.obj_style = 3;
    on_file.clear_style = 2;
    on_file.rotate_speed = 1.5;
    // Saved once, before the loop, so the file is also there for the fixed run. That case
    // therefore shows that given settings win over an existing file, not just over a missing one.
    save_vars(env_vars_path, on_file);
    const std::string object = cube();

    struct Case {
        const char* name;
        bool fixed;  // the run's own settings instead of the file's
        int32_t style, background;
        double rotate;
    };
    // Style is 3 in the file and 5 in the overrides, so both cases end at 5. Background and
    // rotation are not overridden and so tell the source: 2 and 1.5 come from the file, 0 and 0.0
    // from start_settings().
    const Case cases[] = {{"the viewer's settings file under the overrides", false, 5, 2, 1.5},
                          {"a fixed run's own settings under the overrides", true, 5, 0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestViewer t;
        StartUp start;
        start.object = object.c_str();
        // Left unset, settings makes the run read the file.
        if (c.fixed) start.settings = start_settings();
        start.overrides.style = 5;
        start.overrides.width = 96;
        start.overrides.height = 64;
        Started started = start_viewer(t.viewer, start);
        ASSERT_FALSE(started.status.failed()) << started.status.message() << started.status.detail();
        const ViewerVars& v = t.viewer.settings.vars;
        EXPECT_EQ(v.obj_style, c.style);
        EXPECT_EQ(v.clear_style, c.background);
        EXPECT_EQ(v.rotate_speed, c.rotate);
        EXPECT_EQ(t.viewer.renderer.target.width, 96);
        EXPECT_EQ(t.viewer.renderer.target.height, 64);
        EXPECT_EQ(t.host.counters().screenmode_requests, 0u);
        EXPECT_EQ(finish(t.viewer, started.status), 0);
    }
}

TEST_F(StartUpTest, AFixedRunStartsFromBlackWithTheMouseAndNothingOverTheFrames) {
    const std::string object = cube();
    test::TestViewer t;
    StartUp start;
    start.object = object.c_str();
    start.settings = start_settings();
    // Switched on here so that the 0 expected below can only come from overlay being false.
    start.settings->fps_counter = 1;
    start.mouse_dx = 40;
    start.mouse_dy = -7;
    start.fixed_frames = true;
    start.overlay = false;
    start.threads = 1;
    Started started = start_viewer(t.viewer, start);
    ASSERT_FALSE(started.status.failed()) << started.status.message() << started.status.detail();
    const RenderTarget& target = t.viewer.renderer.target;
    const std::size_t pixels = static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height);
    EXPECT_TRUE(all_zero(target.chunkybuf1, pixels));
    EXPECT_TRUE(all_zero(target.chunkybuf2, pixels));
    // Depth entries take two bytes per pixel, hence twice the byte count of a chunky buffer.
    EXPECT_TRUE(all_zero(reinterpret_cast<const uint8_t*>(target.zbuf), pixels * 2));
    EXPECT_EQ(t.viewer.renderer.view.mouse_x, 40);
    EXPECT_EQ(t.viewer.renderer.view.mouse_y, -7);
    EXPECT_EQ(t.viewer.settings.vars.fps_counter, 0);
    EXPECT_STREQ(t.viewer.settings.status.status_text, "");
    EXPECT_EQ(t.viewer.settings.status.remaining, 0.0);
    EXPECT_EQ(t.viewer.renderer.bands.thread_count(), 1);
    EXPECT_EQ(finish(t.viewer, started.status), 0);
}

// Nothing acquired, nothing said: a run that ends before its start-up began
// (ombix-render's own checks) prints only its reason.
TEST_F(StartUpTest, AnExitBeforeTheStartUpReleasesNothing) {
    // This viewer never goes through start_viewer. finish must still cope with it, hand back the
    // status's code 2 and print none of the release lines.
    test::TestViewer t;
    EXPECT_EQ(finish(t.viewer, Status::failure("", 2)), 2);
    EXPECT_EQ(t.printed.text(), "");
}

}  // namespace
