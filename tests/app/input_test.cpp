/*
 * Feeds single input events to handle_event and checks what each does to the viewer's variables,
 * the status text and the loop flags. In most tests the press helper empties the status, handles
 * one event and returns the new text, so one comparison covers both the action and its
 * announcement. Quitting and choosing a screen mode only set flags here; acting on them is left to
 * the frame loop. Settings are saved to and loaded from fresh folders, which are put in place
 * before the viewer is made.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app_fixture.h"
#include "app/display.h"
#include "app/input.h"
#include "app/startup.h"
#include "app/palette.h"
#include "app/status.h"
#include "scene/rotate.h"
#include "scene/texture.h"
#include "support/test_support.h"
#include "support/viewer_fixture.h"

namespace {

using test::button;
using test::key;
using test::raw;
constexpr auto left = host::MouseButton::left;
constexpr auto right = host::MouseButton::right;
constexpr auto middle = host::MouseButton::middle;

class InputTest : public ::testing::Test {
protected:
    // Handlers work on an open display, since several of them reload its palette, so each test
    // starts with one.
    void SetUp() override {
        std::strcpy(viewer.settings.vars.envmapname, default_envmap_name);
        ASSERT_FALSE(open_display(viewer).failed());
    }

    // Handles one event and returns the status text it set ("" for none).
    std::string press(const host::InputEvent& event) {
        // Text and time are both cleared, so what an earlier event announced can't be taken for
        // the result of this one.
        viewer.settings.status.status_text[0] = '\0';
        viewer.settings.status.remaining = 0.0;
        Status status = handle_event(viewer, event, flags);
        EXPECT_FALSE(status.failed()) << status.message();
        // Text counts as shown only while it has time left. The result is a copy, so the next
        // press can't change it.
        return viewer.settings.status.remaining > 0.0 ? viewer.settings.status.status_text : "";
    }

    // Declared before the viewer, so the folders are in the environment when the viewer is
    // constructed and outlive it.
    test::SettingsFolders folders;
    test::TestViewer t;
    Viewer& viewer = t.viewer;
    ViewerVars& vars = t.viewer.settings.vars;
    LoopFlags flags;
};

TEST_F(InputTest, ToggleTable) {
    struct Case {
        char key;
        // Points into the fixture's own viewer, so the table has to be built inside the test.
        int32_t* flag;
        const char* on;
        const char* off;
    };
    const Case cases[] = {
        {'p', &vars.dots, "dots enabled", "dots disabled"},
        {'c', &vars.internal_c2p, "internal c2p enabled", "system c2p enabled"},
        {'f', &vars.fps_counter, "fps-counter enabled", "fps-counter disabled"},
        {'l', &viewer.renderer.light.light_rotating, "lightsource rotating mode on", "lightsource rotating mode off"},
        {'d', &viewer.renderer.pass_flags.doubleside, "doubleside on", "doubleside off"},
        {'i', &viewer.renderer.pass_flags.flipped, "polygons flipped", "polygons flipped back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The start value is read, not assumed, so the table holds whichever way a flag is set by
        // default; two presses must bring it back.
        int32_t start = *c.flag;
        EXPECT_EQ(press(key(c.key)), start ? c.off : c.on);
        EXPECT_EQ(*c.flag, start ? 0 : 1);
        EXPECT_EQ(press(key(c.key)), start ? c.on : c.off);
        EXPECT_EQ(*c.flag, start);
    }
    EXPECT_FALSE(flags.quit);
}

// "g" lets the pointer go and takes it again; with the pointer let go a left
// click takes it back instead of quitting. Without a pointer to hold both
// keep their ordinary meaning: "g" does nothing, the click quits.
TEST(PointerKey, LetsThePointerGoAndTakesItBack) {
    test::SettingsFolders folders;
    test::TestViewer t;
    // Set before the opening, because opening the display is what takes the pointer.
    t.host.simulate_pointer();
    ASSERT_FALSE(open_display(t.viewer).failed());
    LoopFlags flags;
    auto press = [&](const host::InputEvent& event) {
        t.viewer.settings.status.status_text[0] = '\0';
        EXPECT_FALSE(handle_event(t.viewer, event, flags).failed());
        return std::string(t.viewer.settings.status.status_text);
    };
    EXPECT_TRUE(t.host.pointer_held());
    EXPECT_EQ(press(key('g')), "pointer free: g or a click takes it");
    EXPECT_FALSE(t.host.pointer_held());
    EXPECT_EQ(press(key('g')), "pointer held: g lets it go");
    EXPECT_TRUE(t.host.pointer_held());
    // Lets the pointer go again, so that the click below has something to take back.
    press(key('g'));
    EXPECT_EQ(press(test::button(left, true)), "pointer held: g lets it go");
    EXPECT_TRUE(t.host.pointer_held());
    EXPECT_FALSE(flags.quit);
    // The pointer is held now, so the same click has its ordinary meaning and quits.
    press(test::button(left, true));
    EXPECT_TRUE(flags.quit);

    // At start-up the hint follows "Ombix" where the window holds the pointer.
    test::TestViewer started;
    started.host.simulate_pointer();
    // Escape in the first iteration ends the run while "Ombix" is still on show, so the hint is
    // still waiting in next_text.
    started.host.push_event(1, key(27));
    std::string object = folders.runtime.path() + "/cube.lwo";
    test::write_file(object, test::cube_lwob());
    // argv holds pointers to writable characters, so the program name is an array, not a literal;
    // the list ends in a null pointer as main's does.
    char program[] = "ombix-test";
    char* argv[] = {program, object.data(), nullptr};
    ASSERT_EQ(run_viewer(started.viewer, 2, argv), 0);
    EXPECT_STREQ(started.viewer.settings.status.next_text, "pointer held: g lets it go");

    // This host has no simulated pointer, so "g" and the click have nothing to let go or take.
    test::TestViewer plain;
    ASSERT_FALSE(open_display(plain.viewer).failed());
    LoopFlags plain_flags;
    plain.viewer.settings.status.status_text[0] = '\0';
    ASSERT_FALSE(handle_event(plain.viewer, key('g'), plain_flags).failed());
    EXPECT_STREQ(plain.viewer.settings.status.status_text, "");
    ASSERT_FALSE(handle_event(plain.viewer, test::button(left, true), plain_flags).failed());
    EXPECT_TRUE(plain_flags.quit);
}

TEST_F(InputTest, FlipTwiceRestoresTheLight) {
    LightState& light = viewer.renderer.light;
    // No frame is rendered in this test, so the rotated light has to be computed once by hand
    // before it can be compared.
    rotate_light(viewer.renderer.view, light);
    EXPECT_EQ(light.light_rot.z, 3.0f);
    press(key('i'));
    EXPECT_EQ(light.light.x, 1.0f);
    EXPECT_EQ(light.light.z, -3.0f);
    // The rotated light changes sign along with the stored one, without another call of
    // rotate_light.
    EXPECT_EQ(light.light_rot.z, -3.0f);
    EXPECT_EQ(press(key('i')), "polygons flipped back");
    EXPECT_EQ(light.light.z, 3.0f);
    EXPECT_EQ(viewer.renderer.pass_flags.flipped, 0);
}

TEST_F(InputTest, StylesCycleWithTheRightButton) {
    // Style 6 is the last of the cycle, so the button wraps to 1 and not to 0.
    vars.obj_style = 6;
    EXPECT_EQ(press(button(right, true)), "mode: envmap");
    const char* expected[] = {"mode: texturemap", "mode: lightsourced", "mode: fake (gouraud) phong",
                              "mode: Z-light", "mode: dots", "mode: envmap"};
    for (const char* text : expected) EXPECT_EQ(press(button(right, true)), text);
    EXPECT_EQ(press(key('e')), "hmm... little effect :)");
    // Style 0 lies outside the cycle and is reached by "e"; the next click goes on to 1.
    EXPECT_EQ(vars.obj_style, 0);
    EXPECT_EQ(press(button(right, true)), "mode: envmap");
    vars.obj_style = -2;  // from an edited vars file
    EXPECT_EQ(press(button(right, true)), "");
    // A negative style is stepped up by one like any other. -1 has no name, so nothing is
    // announced, and the click after it reaches 0, which has a different text here than through
    // "e".
    EXPECT_EQ(vars.obj_style, -1);
    EXPECT_EQ(press(button(right, true)), "mode: effekt bazmeg :)");
}

TEST_F(InputTest, BlurModeCycles) {
    // Four values, 0 to 3, starting from 0; the step after 3 wraps.
    for (const char* text : {"blurmode: 1", "blurmode: 2", "blurmode: 3", "blurmode: 0"})
        EXPECT_EQ(press(key('b')), text);
}

TEST_F(InputTest, DotLuminanceBounds) {
    // A step is 1024, and 130500 + 1024 would pass the upper bound of 131072. The text shows the
    // value divided by 32768, hence 4.0.
    vars.dot_lum = 130500;
    EXPECT_EQ(press(raw(host::raw_cursor_up)), "dotlum=4.000000");
    EXPECT_EQ(vars.dot_lum, 131072);
    vars.dot_lum = 130000;
    press(raw(host::raw_cursor_up));
    // Here the full step fits: 130000 + 1024 = 131024, just under the bound.
    EXPECT_EQ(vars.dot_lum, 131024);
    // 500 is less than one step, so the value stops at 0 and does not go negative.
    vars.dot_lum = 500;
    EXPECT_EQ(press(raw(host::raw_cursor_down)), "dotlum=0.000000");
    EXPECT_EQ(vars.dot_lum, 0);
    // With a blurring background the other luminance is the one in use.
    vars.clear_style = 2;
    vars.dot_lum = 25600;
    EXPECT_EQ(press(raw(host::raw_cursor_up)), "dotlum=0.085938");
    // 2816 / 32768 is 0.0859375, shown rounded to six places.
    EXPECT_EQ(vars.dot_lum_blur, 2816);
    EXPECT_EQ(vars.dot_lum, 25600);
    vars.dot_lum_blur = 32700;
    // The blur luminance has a lower bound at the top than the plain one: it stops at 32768, shown
    // as 1.0.
    EXPECT_EQ(press(raw(host::raw_cursor_up)), "dotlum=1.000000");
}

TEST_F(InputTest, ExtremeValuesFromAVarsFileStepSafely) {
    struct Case {
        host::InputEvent input;
        int32_t* field;
        int32_t start;
        int32_t expected;
        const char* status;
    };
    // Adding to INT32_MAX or subtracting from INT32_MIN is undefined for signed integers, so the
    // handlers must check the range before they step. Styles beyond the cycle restart it, while
    // luminances go to the nearer bound.
    const Case cases[] = {
        {button(right, true), &vars.obj_style, INT32_MAX, 1, "mode: envmap"},
        {key('b'), &vars.clear_style, INT32_MAX, 0, "blurmode: 0"},
        {raw(host::raw_cursor_up), &vars.dot_lum, INT32_MAX, 131072, "dotlum=4.000000"},
        {raw(host::raw_cursor_down), &vars.dot_lum, INT32_MIN, 0, "dotlum=0.000000"},
    };
    for (const Case& c : cases) {
        *c.field = c.start;
        // The cursor keys change the blur luminance when a blurring background is on, so
        // clear_style is put back to 0 for the rows that don't test it, which also undoes an
        // earlier row.
        vars.clear_style = c.field == &vars.clear_style ? c.start : 0;
        EXPECT_EQ(press(c.input), c.status);
        EXPECT_EQ(*c.field, c.expected);
    }
}

TEST_F(InputTest, RotationStepsReachTheBoundsExactly) {
    // 0.1 has no exact binary form, so forty additions need not give exactly 4.0, yet the
    // comparison below is exact.
    for (int i = 0; i < 40; ++i) press(raw(host::raw_cursor_right));
    EXPECT_EQ(vars.rotate_speed, 4.0);
    EXPECT_EQ(press(raw(host::raw_cursor_right)), "rotate=4.0");
    viewer.renderer.view.auto_angle = 12.5;
    EXPECT_EQ(press(key('r')), "rotate off");
    EXPECT_EQ(vars.rotate_speed, 0.0);
    // Switching rotation off clears the speed and keeps the angle reached, so the object stops
    // where it is and doesn't jump back.
    EXPECT_EQ(viewer.renderer.view.auto_angle, 12.5);
    EXPECT_EQ(press(raw(host::raw_cursor_right)), "rotate=0.1");
    // From 0.1 to -4.0 takes 41 steps; the remaining nine press against the lower bound.
    for (int i = 0; i < 50; ++i) press(raw(host::raw_cursor_left));
    EXPECT_EQ(vars.rotate_speed, -4.0);
}

TEST_F(InputTest, GammaKeys) {
    // Ten steps of 0.1 from 1.0 would reach 0, where 1/gamma is infinite, so the value stops at
    // 0.02.
    for (int i = 0; i < 10; ++i) press(key('1'));
    EXPECT_EQ(vars.gamma_r, 0.02);
    EXPECT_EQ(press(key('5')), "R-gamma:0.02 G-gamma:1.10 B-gamma:1.00");
    // Twenty steps lead from 1.0 to 3.0; the other ten must leave it there.
    for (int i = 0; i < 30; ++i) press(key('6'));
    EXPECT_EQ(vars.gamma_b, 3.0);
    press(key('2'));
    press(key('3'));
    press(key('4'));
    // "0" sets all three back to 1.0, wherever the keys before it left them.
    EXPECT_EQ(press(key('0')), "R-gamma:1.00 G-gamma:1.00 B-gamma:1.00");
    EXPECT_EQ(vars.gamma_g, 1.0);
}

TEST_F(InputTest, ResetShowsItsOwnMessageAndReloadsThePalette) {
    vars.gamma_r = 2.0;
    // Puts gamma 2.0 into the palette first; without it the last check would pass even if the
    // reset never reloaded the palette.
    load_palette(viewer.settings, viewer.display.palette);
    vars.obj_style = 5;
    // Loading the palette announces the gammas, so the reset has to set its own text after that or
    // it would be overwritten.
    EXPECT_EQ(press(key('R')), "resetting variables to default");
    EXPECT_EQ(vars.obj_style, 1);
    EXPECT_EQ(viewer.display.palette.rgb[128], 0x808080u);
}

TEST_F(InputTest, SaveAndLoadTheTwoFiles) {
    vars.obj_style = 4;
    EXPECT_EQ(press(key('s')), "saving vars to ENV:Ombix.vars");
    EXPECT_NE(test::read_file(folders.env_file()).find("obj style: 4\n"), std::string::npos);
    // The small "s" writes the ENV: file alone.
    EXPECT_FALSE(test::file_exists(folders.envarc_file()));
    vars.obj_style = 2;
    EXPECT_EQ(press(key('S')), "saving vars to ENVARC:Ombix.vars");
    // "S" writes both files: the ENV: file held style 4 until now and must match the new one.
    EXPECT_EQ(test::read_file(folders.env_file()), test::read_file(folders.envarc_file()));
    // A value found in neither file, so the style seen after loading can only have come from the
    // file.
    vars.obj_style = 6;
    vars.gamma_r = 3.0;
    EXPECT_EQ(press(key('w')), "loading vars from ENV:Ombix.vars");
    EXPECT_EQ(vars.obj_style, 2);
    EXPECT_EQ(viewer.display.palette.rgb[100], 0x646464u);  // palette follows the loaded gammas
    vars.obj_style = 6;
    EXPECT_EQ(press(key('W')), "loading vars from ENVARC:Ombix.vars");
    EXPECT_EQ(vars.obj_style, 2);
}

TEST_F(InputTest, LoadingAnotherSizeKeepsTheOpenBuffers) {
    vars.width = 1024;
    vars.height = 768;
    press(key('s'));
    vars.width = 320;
    vars.height = 256;
    press(key('w'));
    // Loading changes the wanted size but not the buffers, so the two differ until the display is
    // opened again. Code that draws has to take its size from the render target, not from the
    // variables.
    EXPECT_EQ(vars.width, 1024);
    EXPECT_EQ(viewer.renderer.target.width, 320);
    EXPECT_EQ(viewer.renderer.target.height, 256);
}

TEST_F(InputTest, QuitModeAndIgnoredInputs) {
    for (const host::InputEvent& ignored :
         {button(left, false), button(right, false), button(middle, true), button(middle, false)}) {
        EXPECT_EQ(press(ignored), "");
    }
    for (uint16_t code : {0xCC, 0xCD, 0xCE, 0xCF, 0x45}) EXPECT_EQ(press(raw(code)), "");
    EXPECT_EQ(press(key('z')), "");
    // The code of an event that is not a character is never taken for one.
    host::InputEvent movement = test::move(0, 0);
    movement.code = 'q';
    EXPECT_EQ(press(movement), "");
    EXPECT_EQ(press(raw('q')), "");
    EXPECT_FALSE(flags.quit);
    EXPECT_FALSE(flags.mode_request);
    // Still 0, so none of the raw codes above was taken for a cursor key that turns the object.
    EXPECT_EQ(vars.rotate_speed, 0.0);
    press(key('m'));
    EXPECT_TRUE(flags.mode_request);
    for (const host::InputEvent& quit : {key('q'), key('x'), key(27), button(left, true), test::quit_event()}) {
        // The flag stays set once raised, so it is lowered before each input to show that this one
        // raises it.
        flags.quit = false;
        press(quit);
        EXPECT_TRUE(flags.quit);
    }
}

// Motion is summed, not stored, so several moves before a frame all count: 5 - 2 = 3 and -7 + 3 =
// -4.
TEST_F(InputTest, MouseMotionAddsToTheSums) {
    press(test::move(5, -7));
    press(test::move(-2, 3));
    EXPECT_EQ(viewer.renderer.view.mouse_x, 3);
    EXPECT_EQ(viewer.renderer.view.mouse_y, -4);
}

TEST_F(InputTest, TextureReloadThroughTheRequester) {
    test::TempDir textures;
    test::write_file(textures.file("sky.chunky"), std::string(1000, '\x07'));
    // The fixture loads no texture, so the test supplies a buffer of envmapsize bytes, the amount
    // one read may fill. The array takes ownership of the calloc memory.
    viewer.renderer.texture.envmapbuf.reset(static_cast<uint8_t*>(std::calloc(envmapsize, 1)));
    // This pointer stays usable after the reload because the file is read into the same buffer.
    uint8_t* texture = viewer.renderer.texture.envmapbuf.get();
    // Filling with 9 separates bytes the file leaves alone from the 7s it brings.
    std::memset(texture, 9, envmapsize);
    t.host.push_file_answer(textures.path(), "sky.chunky");
    EXPECT_EQ(press(key('t')), "new texture loaded");
    // The folder path has no slash at its end, so the join adds one before the file name.
    EXPECT_EQ(std::string(vars.envmapname), textures.path() + "/sky.chunky");
    EXPECT_EQ(t.printed.text(), "envmap filename: " + textures.path() + "/sky.chunky\n");
    EXPECT_EQ(texture[999], 7);
    EXPECT_EQ(texture[1000], 9);  // a short file replaces only its own bytes
}

}  // namespace
