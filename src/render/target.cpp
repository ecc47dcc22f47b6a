#include "render/target.h"

#include <cstdlib>

#include "render/dots.h"
#include "render/passes.h"

// The frame buffers belong to the display, which allocates and releases them;
// the renderer only draws into them.
RenderTarget render_target{};

PassFlags pass_flags{};

void render_subsystem_reset() {
    pass_flags = PassFlags{};
    std::free(dot_sprite);
    dot_sprite = nullptr;
}
