// Set-up shared by the fuzz targets: the viewer's records on the headless
// backend, with a small open display and the buffers start-up would allocate.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Once per process: console to /dev/null, libraries, texture and dot buffers,
// and a display of the given size.
void init_viewer(int32_t width, int32_t height);

// A small closed cube as the scene (prepared), for targets that fuzz something
// other than the object.
void install_cube();

// Every style over every background, with dots on, from two views.
void render_all_styles();

}  // namespace fuzz
