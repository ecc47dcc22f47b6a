#include "core/startup.h"

#include <cstdlib>
#include <cstring>

#include "core/close_all.h"
#include "core/console.h"
#include "core/frame_loop.h"
#include "core/libraries.h"
#include "core/status.h"
#include "core/vars.h"
#include "display/display.h"
#include "render/dots.h"
#include "render/passes.h"
#include "render/target.h"
#include "scene/prepare.h"
#include "scene/rotate.h"
#include "scene/scene.h"
#include "scene/texture.h"

void reset_all_subsystems() {
    vars_subsystem_reset();
    status_subsystem_reset();
    frame_loop_subsystem_reset();
    scene_subsystem_reset();
    rotate_subsystem_reset();
    texture_subsystem_reset();
    render_subsystem_reset();
    display_subsystem_reset();
    close_libraries();
}

void load_scene(const char* object_file) {
    load_object(object_file);
    alloc_work_arrays();
    // Zero-filled, so a texture file shorter than the buffer leaves black
    // rather than leftover memory.
    envmapbuf = static_cast<uint8_t*>(std::calloc(envmapsize, 1));
    if (!envmapbuf) close_all("Couldn't allocate envmap filebuffer memory\n");
    load_envmap();
    dot_sprite = static_cast<uint8_t*>(std::malloc(dot_sprite_bytes));
    if (!dot_sprite) close_all("Couldn't allocate 'dot' memory\n");
    // Before the display opens, the first projection uses the frame size the
    // display will open with.
    if (!display_state.screen) {
        render_target.width = viewer_vars.width;
        render_target.height = viewer_vars.height;
    }
    prepare_object();
}

void ombix_main(int argc, char** argv) {
    // Every record starts from the values its subsystem defines.
    reset_all_subsystems();
    std::strcpy(viewer_vars.envmapname, default_envmap_name);
    open_libraries();
    if (load_vars(env_vars_path) == 0) choose_display();
    if (argc != 2) {
        console_printf("Usage: %s <lwobj filename>\n", argc > 0 ? argv[0] : "ombix");
        close_all(nullptr);
    }
    load_scene(argv[1]);
    if (!display_state.screen) open_display();
    set_status("Ombix");
    elapsed_time();
    frame_loop();
    print_statistics();
    close_all(nullptr);
}
