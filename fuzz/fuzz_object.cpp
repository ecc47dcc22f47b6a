// The object reader, then preparation and one frame of every style and
// background at a small frame size.
#include <cstddef>
#include <cstdint>

#include "common.h"
#include "scene/lwob.h"
#include "scene/prepare.h"
#include "scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzz::init_viewer(64, 48), true);
    (void)ready;
    LwobObject object;
    if (!parse_lwob(data, size, object).error.empty()) return 0;
    free_scene();
    install_object(object);
    alloc_work_arrays();
    prepare_object();
    fuzz::render_all_styles();
    free_scene();
    return 0;
}
