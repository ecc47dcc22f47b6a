// The vars-file reader, then opening the display with what it read and one
// iteration of the frame loop.
#include <cstddef>
#include <cstdint>

#include "common.h"
#include "core/frame_loop.h"
#include "core/vars.h"
#include "display/display.h"
#include "display/platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzz::init_viewer(32, 32), fuzz::install_cube(), true);
    (void)ready;
    ViewerVars saved = viewer_vars;
    parse_vars(reinterpret_cast<const char*>(data), size, viewer_vars);
    // Sizes that open_display refuses end the program by design (tested
    // elsewhere); large ones only make the run slow.
    const ViewerVars& v = viewer_vars;
    bool opens = v.width >= os::min_frame_side && v.height >= os::min_frame_side && v.width <= 256 &&
                 v.height <= 256;
    if (opens) {
        close_display();
        open_display();
        LoopFlags flags{false, false};
        frame_iteration(flags);
    }
    viewer_vars = saved;
    return 0;
}
