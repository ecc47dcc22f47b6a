// The vars-file reader, then opening the display with what it read and one
// iteration of the frame loop.
#include <cstddef>
#include <cstdint>

#include "app/display.h"
#include "app/frame_loop.h"
#include "base/vars.h"
#include "common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzViewer fuzz_viewer(32, 32);
    Viewer& viewer = fuzz_viewer.viewer;
    fuzz::install_cube(viewer);
    parse_vars(reinterpret_cast<const char*>(data), size, viewer.settings.vars);
    // Sizes that open_display refuses make it return its failure, which is
    // part of what is fuzzed here; large ones only make the run slow.
    const ViewerVars& v = viewer.settings.vars;
    if (v.width > 256 || v.height > 256) return 0;
    close_display(viewer);
    if (open_display(viewer).failed()) return 0;
    fuzz::clear_frame_buffers(viewer.renderer.target);
    LoopFlags flags;
    fuzz::require(frame_iteration(viewer, flags), "frame_iteration");
    return 0;
}
