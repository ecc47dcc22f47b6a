// The texture loader fed arbitrary file contents, then the two textured styles.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common.h"
#include "core/vars.h"
#include "render/compose.h"
#include "scene/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/ombix-fuzz-texture-" + std::to_string(getpid());
    static const bool ready = (fuzz::init_viewer(64, 48), fuzz::install_cube(), true);
    (void)ready;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::strcpy(viewer_vars.envmapname, path.c_str());
    load_envmap();
    for (int32_t style : {1, 2}) {
        viewer_vars.obj_style = style;
        style_handlers[style]();
    }
    return 0;
}
