// The texture loader fed arbitrary file contents, then the two textured styles.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/texture_choice.h"
#include "common.h"
#include "render/compose.h"

// Writes the input to a file, loads that as the texture of a cube and draws it in two styles. The
// process number in the path keeps fuzzers running side by side from overwriting each other's
// file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/ombix-fuzz-texture-" + std::to_string(getpid());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    // Closing flushes the buffered bytes, so the loader sees the whole input.
    std::fclose(file);

    fuzz::FuzzViewer fuzz_viewer(64, 48);
    Viewer& viewer = fuzz_viewer.viewer;
    fuzz::install_cube(viewer);
    std::strcpy(viewer.settings.vars.envmapname, path.c_str());
    fuzz::require(load_envmap(viewer), "load_envmap");
    for (int32_t style : {1, 2}) {
        viewer.settings.vars.obj_style = style;
        viewer.renderer.render();
    }
    return 0;
}
