// The object reader, then preparation and one frame of every style and
// background at a small frame size.
#include <cstddef>
#include <cstdint>

#include "common.h"
#include "scene/lwob.h"
#include "scene/prepare.h"
#include "scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LwobObject object;
    if (parse_lwob(data, size, object).failed()) return 0;
    fuzz::FuzzViewer fuzz_viewer(64, 48);
    Viewer& viewer = fuzz_viewer.viewer;
    // An object the arrays cannot be made for ends the program with its
    // message; nothing is drawn then.
    SceneData loaded;
    if (install_object(object, loaded).failed()) return 0;
    if (alloc_work_arrays(loaded).failed()) return 0;
    viewer.renderer.install(loaded);
    fuzz::render_all_styles(viewer);
    return 0;
}
