/*
 * Tears the program down, also from a half-finished start-up when open_libraries fails: std::free
 * accepts null and close_libraries skips libraries that were not opened.
 */
#include "core/close_all.h"

#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "core/libraries.h"
#include "display/display.h"
#include "render/dots.h"
#include "scene/scene.h"
#include "scene/texture.h"

void close_all(const char* message) {
    free_scene();
    std::free(envmapbuf);
    envmapbuf = nullptr;
    close_display();
    close_libraries();
    std::free(dot_sprite);
    dot_sprite = nullptr;
    if (message) {
        std::fputs(message, console());
        std::fflush(console());
        std::exit(exit_failure);
    }
    std::fflush(console());
    std::exit(exit_ok);
}
