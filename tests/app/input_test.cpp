#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/input.h"
#include "core/status.h"
#include "core/vars.h"
#include "display/display.h"
#include "display/palette.h"
#include "display/platform/headless.h"
#include "render/target.h"
#include "render/passes.h"
#include "scene/rotate.h"
#include "scene/texture.h"
#include "support/test_support.h"

namespace {

os::IntuiMessage key(char c) { return {os::IDCMP_VANILLAKEY, static_cast<uint16_t>(c), 0, 0}; }
os::IntuiMessage raw(uint16_t code) { return {os::IDCMP_RAWKEY, code, 0, 0}; }
os::IntuiMessage button(uint16_t code) { return {os::IDCMP_MOUSEBUTTONS, code, 0, 0}; }

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_everything();
        env.set("XDG_RUNTIME_DIR", runtime.path().c_str());
        env.set("XDG_CONFIG_HOME", config.path().c_str());
        std::strcpy(viewer_vars.envmapname, "Ombix_envmap.chunky");
        open_display();
        status_line.status_text[0] = '\0';
        status_line.remaining = 0.0;
    }
    void TearDown() override { test::reset_everything(); }

    // Handles one message and returns the status text it set ("" for none).
    std::string press(const os::IntuiMessage& message) {
        status_line.status_text[0] = '\0';
        status_line.remaining = 0.0;
        handle_message(message, flags);
        return status_line.remaining > 0.0 ? status_line.status_text : "";
    }

    LoopFlags flags{false, false};
    test::ScopedEnv env;
    test::TempDir runtime, config;
};

TEST_F(InputTest, ToggleTable) {
    struct Case {
        char key;
        int32_t* flag;
        const char* on;
        const char* off;
    };
    const Case cases[] = {
        {'p', &viewer_vars.dots, "dots enabled", "dots disabled"},
        {'c', &viewer_vars.internal_c2p, "internal c2p enabled", "system c2p enabled"},
        {'f', &viewer_vars.fps_counter, "fps-counter enabled", "fps-counter disabled"},
        {'l', &light_state.light_rotating, "lightsource rotating mode on", "lightsource rotating mode off"},
        {'d', &pass_flags.doubleside, "doubleside on", "doubleside off"},
        {'i', &pass_flags.flipped, "polygons flipped", "polygons flipped back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int32_t start = *c.flag;
        EXPECT_EQ(press(key(c.key)), start ? c.off : c.on);
        EXPECT_EQ(*c.flag, start ? 0 : 1);
        EXPECT_EQ(press(key(c.key)), start ? c.on : c.off);
        EXPECT_EQ(*c.flag, start);
    }
    EXPECT_FALSE(flags.quit);
}

TEST_F(InputTest, FlipTwiceRestoresTheLight) {
    rotate_light();
    EXPECT_EQ(light_state.light_rot.z, 3.0f);
    press(key('i'));
    EXPECT_EQ(light_state.light.x, 1.0f);
    EXPECT_EQ(light_state.light.z, -3.0f);
    EXPECT_EQ(light_state.light_rot.z, -3.0f);
    EXPECT_EQ(press(key('i')), "polygons flipped back");
    EXPECT_EQ(light_state.light.z, 3.0f);
    EXPECT_EQ(pass_flags.flipped, 0);
}

TEST_F(InputTest, StylesCycleWithTheRightButton) {
    viewer_vars.obj_style = 6;
    EXPECT_EQ(press(button(os::MENUDOWN)), "mode: envmap");
    const char* expected[] = {"mode: texturemap", "mode: lightsourced", "mode: fake (gouraud) phong",
                              "mode: Z-light", "mode: dots", "mode: envmap"};
    for (const char* text : expected) EXPECT_EQ(press(button(os::MENUDOWN)), text);
    EXPECT_EQ(press(key('e')), "hmm... little effect :)");
    EXPECT_EQ(viewer_vars.obj_style, 0);
    EXPECT_EQ(press(button(os::MENUDOWN)), "mode: envmap");
    viewer_vars.obj_style = -2;  // from an edited vars file
    EXPECT_EQ(press(button(os::MENUDOWN)), "");
    EXPECT_EQ(viewer_vars.obj_style, -1);
    EXPECT_EQ(press(button(os::MENUDOWN)), "mode: effekt bazmeg :)");
}

TEST_F(InputTest, BlurModeCycles) {
    for (const char* text : {"blurmode: 1", "blurmode: 2", "blurmode: 3", "blurmode: 0"})
        EXPECT_EQ(press(key('b')), text);
}

TEST_F(InputTest, DotLuminanceBounds) {
    viewer_vars.dot_lum = 130500;
    EXPECT_EQ(press(raw(os::RAWKEY_CURSOR_UP)), "dotlum=4.000000");
    EXPECT_EQ(viewer_vars.dot_lum, 131072);
    viewer_vars.dot_lum = 130000;
    press(raw(os::RAWKEY_CURSOR_UP));
    EXPECT_EQ(viewer_vars.dot_lum, 131024);
    viewer_vars.dot_lum = 500;
    EXPECT_EQ(press(raw(os::RAWKEY_CURSOR_DOWN)), "dotlum=0.000000");
    EXPECT_EQ(viewer_vars.dot_lum, 0);
    // With a blurring background the other luminance is the one in use.
    viewer_vars.clear_style = 2;
    viewer_vars.dot_lum = 25600;
    EXPECT_EQ(press(raw(os::RAWKEY_CURSOR_UP)), "dotlum=0.085938");
    EXPECT_EQ(viewer_vars.dot_lum_blur, 2816);
    EXPECT_EQ(viewer_vars.dot_lum, 25600);
    viewer_vars.dot_lum_blur = 32700;
    EXPECT_EQ(press(raw(os::RAWKEY_CURSOR_UP)), "dotlum=1.000000");
}

TEST_F(InputTest, ExtremeValuesFromAVarsFileStepSafely) {
    struct Case {
        os::IntuiMessage input;
        int32_t* field;
        int32_t start;
        int32_t expected;
        const char* status;
    };
    const Case cases[] = {
        {button(os::MENUDOWN), &viewer_vars.obj_style, INT32_MAX, 1, "mode: envmap"},
        {key('b'), &viewer_vars.clear_style, INT32_MAX, 0, "blurmode: 0"},
        {raw(os::RAWKEY_CURSOR_UP), &viewer_vars.dot_lum, INT32_MAX, 131072, "dotlum=4.000000"},
        {raw(os::RAWKEY_CURSOR_DOWN), &viewer_vars.dot_lum, INT32_MIN, 0, "dotlum=0.000000"},
    };
    for (const Case& c : cases) {
        *c.field = c.start;
        viewer_vars.clear_style = c.field == &viewer_vars.clear_style ? c.start : 0;
        EXPECT_EQ(press(c.input), c.status);
        EXPECT_EQ(*c.field, c.expected);
    }
}

TEST_F(InputTest, RotationStepsReachTheBoundsExactly) {
    for (int i = 0; i < 40; ++i) press(raw(os::RAWKEY_CURSOR_RIGHT));
    EXPECT_EQ(viewer_vars.rotate_speed, 4.0);
    EXPECT_EQ(press(raw(os::RAWKEY_CURSOR_RIGHT)), "rotate=4.0");
    view_angles.auto_angle = 12.5;
    EXPECT_EQ(press(key('r')), "rotate off");
    EXPECT_EQ(viewer_vars.rotate_speed, 0.0);
    EXPECT_EQ(view_angles.auto_angle, 12.5);
    EXPECT_EQ(press(raw(os::RAWKEY_CURSOR_RIGHT)), "rotate=0.1");
    for (int i = 0; i < 50; ++i) press(raw(os::RAWKEY_CURSOR_LEFT));
    EXPECT_EQ(viewer_vars.rotate_speed, -4.0);
}

TEST_F(InputTest, GammaKeys) {
    for (int i = 0; i < 10; ++i) press(key('1'));
    EXPECT_EQ(viewer_vars.gamma_r, 0.02);
    EXPECT_EQ(press(key('5')), "R-gamma:0.02 G-gamma:1.10 B-gamma:1.00");
    for (int i = 0; i < 30; ++i) press(key('6'));
    EXPECT_EQ(viewer_vars.gamma_b, 3.0);
    press(key('2'));
    press(key('3'));
    press(key('4'));
    EXPECT_EQ(press(key('0')), "R-gamma:1.00 G-gamma:1.00 B-gamma:1.00");
    EXPECT_EQ(viewer_vars.gamma_g, 1.0);
}

TEST_F(InputTest, ResetShowsItsOwnMessageAndReloadsThePalette) {
    viewer_vars.gamma_r = 2.0;
    load_palette();
    viewer_vars.obj_style = 5;
    EXPECT_EQ(press(key('R')), "resetting variables to default");
    EXPECT_EQ(viewer_vars.obj_style, 1);
    EXPECT_EQ(headless::current_palette()[128], 0x808080u);
}

TEST_F(InputTest, SaveAndLoadTheTwoFiles) {
    viewer_vars.obj_style = 4;
    EXPECT_EQ(press(key('s')), "saving vars to ENV:Ombix.vars");
    std::string env_file = runtime.path() + "/ombix/Ombix.vars";
    std::string envarc_file = config.path() + "/ombix/Ombix.vars";
    EXPECT_NE(test::read_file(env_file).find("obj style: 4\n"), std::string::npos);
    EXPECT_FALSE(test::file_exists(envarc_file));
    viewer_vars.obj_style = 2;
    EXPECT_EQ(press(key('S')), "saving vars to ENVARC:Ombix.vars");
    EXPECT_EQ(test::read_file(env_file), test::read_file(envarc_file));
    viewer_vars.obj_style = 6;
    viewer_vars.gamma_r = 3.0;
    EXPECT_EQ(press(key('w')), "loading vars from ENV:Ombix.vars");
    EXPECT_EQ(viewer_vars.obj_style, 2);
    EXPECT_EQ(headless::current_palette()[100], 0x646464u);  // palette follows the loaded gammas
    viewer_vars.obj_style = 6;
    EXPECT_EQ(press(key('W')), "loading vars from ENVARC:Ombix.vars");
    EXPECT_EQ(viewer_vars.obj_style, 2);
}

TEST_F(InputTest, LoadingAnotherSizeKeepsTheOpenBuffers) {
    viewer_vars.width = 1024;
    viewer_vars.height = 768;
    press(key('s'));
    viewer_vars.width = 320;
    viewer_vars.height = 256;
    press(key('w'));
    EXPECT_EQ(viewer_vars.width, 1024);
    EXPECT_EQ(render_target.width, 320);
    EXPECT_EQ(render_target.height, 256);
}

TEST_F(InputTest, QuitModeAndIgnoredInputs) {
    for (uint16_t code : {os::SELECTUP, os::MENUUP, os::MIDDLEDOWN, os::MIDDLEUP}) {
        EXPECT_EQ(press(button(code)), "");
    }
    for (uint16_t code : {0xCC, 0xCD, 0xCE, 0xCF, 0x45}) EXPECT_EQ(press(raw(code)), "");
    EXPECT_EQ(press(key('z')), "");
    EXPECT_EQ(press({os::IDCMP_DELTAMOVE, 'q', 0, 0}), "");
    EXPECT_FALSE(flags.quit);
    EXPECT_FALSE(flags.mode_request);
    EXPECT_EQ(viewer_vars.rotate_speed, 0.0);
    press(key('m'));
    EXPECT_TRUE(flags.mode_request);
    for (os::IntuiMessage quit : {key('q'), key('x'), key(27), button(os::SELECTDOWN)}) {
        flags.quit = false;
        press(quit);
        EXPECT_TRUE(flags.quit);
    }
}

TEST_F(InputTest, MouseMotionAddsToTheSums) {
    press({os::IDCMP_MOUSEMOVE, 0, 5, -7});
    press({os::IDCMP_MOUSEMOVE, 0, -2, 3});
    EXPECT_EQ(view_angles.mouse_x, 3);
    EXPECT_EQ(view_angles.mouse_y, -4);
}

TEST_F(InputTest, TextureReloadThroughTheRequester) {
    test::TempDir textures;
    test::write_file(textures.file("sky.chunky"), std::string(1000, '\x07'));
    envmapbuf = static_cast<uint8_t*>(std::calloc(envmapsize, 1));
    std::memset(envmapbuf, 9, envmapsize);
    headless::push_file_answer(textures.path(), "sky.chunky");
    EXPECT_EQ(press(key('t')), "new texture loaded");
    EXPECT_EQ(std::string(viewer_vars.envmapname), textures.path() + "/sky.chunky");
    EXPECT_EQ(envmapbuf[999], 7);
    EXPECT_EQ(envmapbuf[1000], 9);  // a short file replaces only its own bytes
}

}  // namespace
