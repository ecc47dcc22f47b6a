#include "app/input.h"

#include "app/browse.h"
#include "app/file_drop.h"
#include "app/key_help.h"
#include "app/palette.h"
#include "app/screenshot.h"
#include "app/texture_choice.h"
#include "app/viewer.h"
#include "render/background.h"
#include "render/compose.h"

namespace {

void toggle(int32_t& flag) { flag = flag == 0 ? 1 : 0; }

// A bounded step: add first, then replace a result beyond the bound by it.
// The sum is formed in 64 bits: an edited vars file can bring any 32-bit value,
// and the step must not overflow it.
void step_up(int32_t& value, int32_t step, int32_t bound) {
    int64_t result = int64_t{value} + step;
    value = result > bound ? bound : static_cast<int32_t>(result);
}
void step_down(int32_t& value, int32_t step, int32_t bound) {
    int64_t result = int64_t{value} - step;
    value = result < bound ? bound : static_cast<int32_t>(result);
}

// The next number of a cycle that wraps from `last` to `first`, also from any
// value an edited vars file brings.
int32_t cycle_next(int32_t value, int32_t first, int32_t last) {
    int64_t next = int64_t{value} + 1;
    return next > last ? first : static_cast<int32_t>(next);
}
void step_up(double& value, double step, double bound) {
    value += step;
    if (value > bound) value = bound;
}
void step_down(double& value, double step, double bound) {
    value -= step;
    if (value < bound) value = bound;
}

// The left button quits, the right one cycles the styles; releases and the
// middle button do nothing.
void handle_button(Viewer& viewer, const host::InputEvent& event, LoopFlags& flags) {
    if (!event.pressed) return;
    Settings& settings = viewer.settings;
    ViewerVars& v = settings.vars;
    if (event.button == host::MouseButton::left) {
        // A click on a window whose pointer was let go takes it back.
        if (!viewer.host.pointer_held() && viewer.host.hold_pointer(true)) {
            set_status(settings.status, "%s", pointer_held_text);
        } else {
            flags.quit = true;
        }
    } else if (event.button == host::MouseButton::right) {
        v.obj_style = cycle_next(v.obj_style, first_cycled_style, style_count - 1);
        if (const RenderStyle* style = find_style(v.obj_style)) set_status(settings.status, "%s", style->status_text);
    }
}

void handle_rawkey(Viewer& viewer, uint16_t code) {
    ViewerVars& v = viewer.settings.vars;
    StatusLine& status = viewer.settings.status;
    // The luminance in use is the one the cursor keys change.
    int32_t& lum = v.clear_style != 0 ? v.dot_lum_blur : v.dot_lum;
    int32_t lum_step = v.clear_style != 0 ? 256 : 1024;
    int32_t lum_max = v.clear_style != 0 ? 32768 : 131072;
    switch (code) {
    case host::raw_cursor_up:
        step_up(lum, lum_step, lum_max);
        set_status(status, "dotlum=%f", lum / 32768.0);
        break;
    case host::raw_cursor_down:
        step_down(lum, lum_step, 0);
        set_status(status, "dotlum=%f", lum / 32768.0);
        break;
    case host::raw_cursor_right:
        step_up(v.rotate_speed, 0.1, 4.0);
        set_status(status, "rotate=%1.1f", v.rotate_speed);
        break;
    case host::raw_cursor_left:
        step_down(v.rotate_speed, 0.1, -4.0);
        set_status(status, "rotate=%1.1f", v.rotate_speed);
        break;
    case host::raw_f1:
    case host::raw_help:
        viewer.settings.help_shown = true;
        viewer.settings.help_page = 0;
        break;
    case host::raw_print:
        take_screenshot(viewer.host, viewer.display, viewer.settings.status, viewer.console, viewer.program_name);
        break;
    case host::raw_page_down:
        browse(viewer, BrowseStep::next);
        break;
    case host::raw_page_up:
        browse(viewer, BrowseStep::previous);
        break;
    case host::raw_home:
        browse(viewer, BrowseStep::first);
        break;
    case host::raw_end:
        browse(viewer, BrowseStep::last);
        break;
    default:
        break;  // key releases and other keys
    }
}

// A key while the help is shown: a help key turns to its next page, any
// other key (or a help key on the last page) takes the help away.
void next_help_page(Settings& settings, const RenderTarget& frame, bool help_key) {
    const int pages = key_help_pages(frame.width, frame.height);
    if (help_key && settings.help_page + 1 < pages) {
        ++settings.help_page;
    } else {
        settings.help_shown = false;
    }
}

Status handle_character(Viewer& viewer, uint16_t code, LoopFlags& flags) {
    Settings& settings = viewer.settings;
    ViewerVars& v = settings.vars;
    StatusLine& status = settings.status;
    Renderer& renderer = viewer.renderer;
    Palette& palette = viewer.display.palette;
    switch (code) {
    case 27:
    case 'q':
    case 'x':
        flags.quit = true;
        break;
    case 'm':
        flags.mode_request = true;
        break;
    case 'h':
    case '?':
        settings.help_shown = true;
        settings.help_page = 0;
        break;
    case 'g':
        // The pointer out of the window and back (where the host holds one).
        if (viewer.host.pointer_held()) {
            viewer.host.hold_pointer(false);
            set_status(status, "pointer free: g or a click takes it");
        } else if (viewer.host.hold_pointer(true)) {
            set_status(status, "%s", pointer_held_text);
        }
        break;
    case 'p':
        toggle(v.dots);
        set_status(status, v.dots ? "dots enabled" : "dots disabled");
        break;
    case 'b':
        v.clear_style = cycle_next(v.clear_style, 0, background_count - 1);
        set_status(status, "blurmode: %d", v.clear_style);
        break;
    case 'c':
        toggle(v.internal_c2p);
        set_status(status, v.internal_c2p ? "internal c2p enabled" : "system c2p enabled");
        break;
    case 'f':
        toggle(v.fps_counter);
        set_status(status, v.fps_counter ? "fps-counter enabled" : "fps-counter disabled");
        break;
    case 'r':
        v.rotate_speed = 0.0;
        set_status(status, "rotate off");
        break;
    case 'R':
        reset_vars(v);
        load_palette(settings, palette);
        set_status(status, "resetting variables to default");
        break;
    case 'e':
        v.obj_style = 0;
        set_status(status, "hmm... little effect :)");
        break;
    case 'l':
        toggle(renderer.light.light_rotating);
        set_status(status, renderer.light.light_rotating ? "lightsource rotating mode on"
                                                         : "lightsource rotating mode off");
        break;
    case 'd':
        toggle(renderer.pass_flags.doubleside);
        set_status(status, renderer.pass_flags.doubleside ? "doubleside on" : "doubleside off");
        break;
    case 'i':
        flip_light(renderer.light);
        toggle(renderer.pass_flags.flipped);
        set_status(status, renderer.pass_flags.flipped ? "polygons flipped" : "polygons flipped back");
        break;
    case 's':
        save_vars(env_vars_path, v);
        set_status(status, "saving vars to ENV:Ombix.vars");
        break;
    case 'S':
        save_vars(env_vars_path, v);
        save_vars(envarc_vars_path, v);
        set_status(status, "saving vars to ENVARC:Ombix.vars");
        break;
    case 'w':
        (void)load_vars(env_vars_path, v);
        load_palette(settings, palette);
        set_status(status, "loading vars from ENV:Ombix.vars");
        break;
    case 'W':
        (void)load_vars(envarc_vars_path, v);
        load_palette(settings, palette);
        set_status(status, "loading vars from ENVARC:Ombix.vars");
        break;
    case 't':
        (void)reload_envmap(viewer);
        break;
    case '0':
        v.gamma_r = v.gamma_g = v.gamma_b = 1.0;
        load_palette(settings, palette);
        break;
    case '1':
        step_down(v.gamma_r, 0.1, 0.02);
        load_palette(settings, palette);
        break;
    case '2':
        step_down(v.gamma_g, 0.1, 0.02);
        load_palette(settings, palette);
        break;
    case '3':
        step_down(v.gamma_b, 0.1, 0.02);
        load_palette(settings, palette);
        break;
    case '4':
        step_up(v.gamma_r, 0.1, 3.0);
        load_palette(settings, palette);
        break;
    case '5':
        step_up(v.gamma_g, 0.1, 3.0);
        load_palette(settings, palette);
        break;
    case '6':
        step_up(v.gamma_b, 0.1, 3.0);
        load_palette(settings, palette);
        break;
    default:
        break;
    }
    return Status{};
}

}  // namespace

Status handle_event(Viewer& viewer, const host::InputEvent& event, LoopFlags& flags) {
    switch (event.kind) {
    case host::InputKind::mouse_move: {
        // The sums wrap like the 32-bit registers they are, however far the
        // mouse travels in a long run.
        ViewAngles& view = viewer.renderer.view;
        view.mouse_x = static_cast<int32_t>(static_cast<uint32_t>(view.mouse_x) + static_cast<uint32_t>(event.dx));
        view.mouse_y = static_cast<int32_t>(static_cast<uint32_t>(view.mouse_y) + static_cast<uint32_t>(event.dy));
        break;
    }
    case host::InputKind::mouse_button:
        handle_button(viewer, event, flags);
        break;
    case host::InputKind::raw_key:
        // The help stays over the frame until the next key, which only
        // takes it away (a help key turns to its next page first, where the
        // frame needs several).
        if (viewer.settings.help_shown && (event.code & host::raw_release) == 0) {
            next_help_page(viewer.settings, viewer.renderer.target, event.code == host::raw_f1 || event.code == host::raw_help);
            break;
        }
        handle_rawkey(viewer, event.code);
        break;
    case host::InputKind::character:
        if (viewer.settings.help_shown) {
            next_help_page(viewer.settings, viewer.renderer.target, event.code == 'h' || event.code == '?');
            break;
        }
        return handle_character(viewer, event.code, flags);
    case host::InputKind::quit:
        flags.quit = true;
        break;
    case host::InputKind::file_drop:
        drop_file(viewer, event.path);
        break;
    }
    return Status{};
}
