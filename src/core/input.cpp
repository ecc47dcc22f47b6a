/*
 * Turns window messages into changes of the viewer's state. handle_message picks a handler by
 * message class; the handlers change the shared settings, light, pass flags and view angles in
 * place, and most commands report the result through set_status. Quitting and changing the display
 * mode are only flagged in LoopFlags, and the frame loop acts on them after the message has been
 * handled. Commands that change the gammas, or may replace them by a reset or load, call
 * load_palette afterwards, since the palette depends on them.
 */
#include "core/input.h"

#include "core/status.h"
#include "core/vars.h"
#include "display/palette.h"
#include "render/passes.h"
#include "scene/rotate.h"
#include "scene/texture.h"

namespace {

// Indexed by obj_style, so the order must follow the style numbers and each number from 0 to 6
// needs an entry.
const char* const style_messages[7] = {
    "mode: effekt bazmeg :)", "mode: envmap",         "mode: texturemap", "mode: lightsourced",
    "mode: fake (gouraud) phong", "mode: Z-light", "mode: dots",
};

// Any value other than 0 counts as on, so a 5 from an edited vars file becomes 0, not 1.
void toggle(int32_t& flag) { flag = flag == 0 ? 1 : 0; }

// A bounded step: add first, then replace a result beyond the bound by it.
// The sum is formed in 64 bits: an edited vars file can bring any 32-bit value,
// and the step must not overflow it.
void step_up(int32_t& value, int32_t step, int32_t bound) {
    // With value 130800, step 1024 and bound 131072 the sum 131824 is cut to 131072. A value
    // already above the bound drops to it.
    int64_t result = int64_t{value} + step;
    value = result > bound ? bound : static_cast<int32_t>(result);
}
void step_down(int32_t& value, int32_t step, int32_t bound) {
    // Only the lower bound is applied: 100 less 256 gives -156 and is raised to a bound of 0,
    // while a value far too high just loses one step.
    int64_t result = int64_t{value} - step;
    value = result < bound ? bound : static_cast<int32_t>(result);
}

// The next number of a cycle that wraps from `last` to `first`, also from any
// value an edited vars file brings.
int32_t cycle_next(int32_t value, int32_t first, int32_t last) {
    // With first 1 and last 6, both 6 and 900 lead to 1. A negative value is not moved into the
    // cycle at once: -5 becomes -4.
    int64_t next = int64_t{value} + 1;
    return next > last ? first : static_cast<int32_t>(next);
}
// Since 0.1 has no exact binary form, repeated steps may miss the bound slightly; the comparison
// makes the last step land exactly on it.
void step_up(double& value, double step, double bound) {
    value += step;
    if (value > bound) value = bound;
}
void step_down(double& value, double step, double bound) {
    value -= step;
    if (value < bound) value = bound;
}

void handle_button(uint16_t code, LoopFlags& flags) {
    ViewerVars& v = viewer_vars;
    if (code == os::SELECTDOWN) {
        flags.quit = true;
    } else if (code == os::MENUDOWN) {
        // The cycle leaves out style 0, which has its own key, e; from 0 the next press gives 1.
        v.obj_style = cycle_next(v.obj_style, 1, 6);
        // cycle_next never returns more than 6 here but can return a negative number, which must
        // not index the table; such a style changes without a message.
        if (v.obj_style >= 0) set_status("%s", style_messages[v.obj_style]);
    }
}

// Cursor keys stand for no character, so they arrive as raw codes. The steps write through lum
// straight into the setting it refers to.
void handle_rawkey(uint16_t code) {
    ViewerVars& v = viewer_vars;
    // The luminance in use is the one the cursor keys change.
    int32_t& lum = v.clear_style != 0 ? v.dot_lum_blur : v.dot_lum;
    // Each background has its own scale, with 32768 as 1.0: over a cleared one a step is 1/32 and
    // the limit 4.0, over a faded or blurred one a step is 1/128 and the limit 1.0.
    int32_t lum_step = v.clear_style != 0 ? 256 : 1024;
    int32_t lum_max = v.clear_style != 0 ? 32768 : 131072;
    switch (code) {
    case os::RAWKEY_CURSOR_UP:
        step_up(lum, lum_step, lum_max);
        set_status("dotlum=%f", lum / 32768.0);
        break;
    case os::RAWKEY_CURSOR_DOWN:
        step_down(lum, lum_step, 0);
        set_status("dotlum=%f", lum / 32768.0);
        break;
    case os::RAWKEY_CURSOR_RIGHT:
        step_up(v.rotate_speed, 0.1, 4.0);
        set_status("rotate=%1.1f", v.rotate_speed);
        break;
    case os::RAWKEY_CURSOR_LEFT:
        step_down(v.rotate_speed, 0.1, -4.0);
        set_status("rotate=%1.1f", v.rotate_speed);
        break;
    default:
        break;  // key releases and other keys
    }
}

void handle_character(uint16_t code, LoopFlags& flags) {
    ViewerVars& v = viewer_vars;
    switch (code) {
    case 27:
    case 'q':
    case 'x':
        flags.quit = true;
        break;
    case 'm':
        flags.mode_request = true;
        break;
    case 'p':
        toggle(v.dots);
        set_status(v.dots ? "dots enabled" : "dots disabled");
        break;
    case 'b':
        v.clear_style = cycle_next(v.clear_style, 0, 3);
        set_status("blurmode: %d", v.clear_style);
        break;
    case 'c':
        toggle(v.internal_c2p);
        set_status(v.internal_c2p ? "internal c2p enabled" : "system c2p enabled");
        break;
    case 'f':
        toggle(v.fps_counter);
        set_status(v.fps_counter ? "fps-counter enabled" : "fps-counter disabled");
        break;
    case 'r':
        v.rotate_speed = 0.0;
        set_status("rotate off");
        break;
    case 'R':
        reset_vars();
        load_palette();
        set_status("resetting variables to default");
        break;
    case 'e':
        v.obj_style = 0;
        set_status("hmm... little effect :)");
        break;
    case 'l':
        toggle(light_state.light_rotating);
        set_status(light_state.light_rotating ? "lightsource rotating mode on"
                                              : "lightsource rotating mode off");
        break;
    case 'd':
        toggle(pass_flags.doubleside);
        set_status(pass_flags.doubleside ? "doubleside on" : "doubleside off");
        break;
    case 'i':
        // The light is flipped along with the polygon flag on each press, so the two must stay
        // paired.
        flip_light();
        toggle(pass_flags.flipped);
        set_status(pass_flags.flipped ? "polygons flipped" : "polygons flipped back");
        break;
    case 's':
        save_vars(env_vars_path);
        set_status("saving vars to ENV:Ombix.vars");
        break;
    case 'S':
        // ENVARC: is the copy that outlives a restart and ENV: the one for the running session;
        // writing both keeps them in step.
        save_vars(env_vars_path);
        save_vars(envarc_vars_path);
        set_status("saving vars to ENVARC:Ombix.vars");
        break;
    case 'w':
        load_vars(env_vars_path);
        load_palette();
        set_status("loading vars from ENV:Ombix.vars");
        break;
    case 'W':
        load_vars(envarc_vars_path);
        load_palette();
        set_status("loading vars from ENVARC:Ombix.vars");
        break;
    case 't':
        reload_envmap();
        set_status("new texture loaded");
        break;
    case '0':
        v.gamma_r = v.gamma_g = v.gamma_b = 1.0;
        load_palette();
        break;
    case '1':
        // The floor keeps the gamma above zero: from 1.0 the tenth press would reach about 0 and
        // gives 0.02 instead. A step up from there leads to 0.12.
        step_down(v.gamma_r, 0.1, 0.02);
        load_palette();
        break;
    case '2':
        step_down(v.gamma_g, 0.1, 0.02);
        load_palette();
        break;
    case '3':
        step_down(v.gamma_b, 0.1, 0.02);
        load_palette();
        break;
    case '4':
        step_up(v.gamma_r, 0.1, 3.0);
        load_palette();
        break;
    case '5':
        step_up(v.gamma_g, 0.1, 3.0);
        load_palette();
        break;
    case '6':
        step_up(v.gamma_b, 0.1, 3.0);
        load_palette();
        break;
    default:
        break;
    }
}

}  // namespace

void handle_message(const os::IntuiMessage& message, LoopFlags& flags) {
    switch (message.Class) {
    case os::IDCMP_MOUSEMOVE:
        // The sums wrap like the 32-bit registers they are, however far the
        // mouse travels in a long run.
        view_angles.mouse_x = static_cast<int32_t>(static_cast<uint32_t>(view_angles.mouse_x) +
                                                   static_cast<uint32_t>(message.MouseX));
        view_angles.mouse_y = static_cast<int32_t>(static_cast<uint32_t>(view_angles.mouse_y) +
                                                   static_cast<uint32_t>(message.MouseY));
        break;
    case os::IDCMP_MOUSEBUTTONS:
        handle_button(message.Code, flags);
        break;
    case os::IDCMP_RAWKEY:
        handle_rawkey(message.Code);
        break;
    case os::IDCMP_VANILLAKEY:
        handle_character(message.Code, flags);
        break;
    default:
        break;
    }
}
