// The ombix viewer: its start-up, frame loop and exit on the SDL backend.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/key_help.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "host/sdl/sdl_host.h"

namespace {

void print_help() {
    std::printf(
        "Usage: ombix OBJECT.lwo | MESH | FOLDER\n"
        "Shows a LightWave object (FORM LWOB) spinning in the Ombix software renderer.\n"
        "Other meshes (LWO2, OBJ, PLY, 3DS, STL, glTF, ...) are converted as mesh2lwob\n"
        "converts them; a folder shows its first object, Page Down the next.\n"
        "\n"
        "Keys and mouse:\n%s"
        "\n"
        "The display mode and frame size are chosen the first time and kept with the\n"
        "other settings in ENV:Ombix.vars ($XDG_RUNTIME_DIR/ombix); key m chooses anew.\n",
        key_help_text().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Help and version need neither the display nor the settings, so they are
    // answered before start-up.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        print_help();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("ombix (Ombix) %s\n", OMBIX_VERSION);
        return 0;
    }
    try {
        host::SdlHost host;
        Viewer viewer(host, Console(stdout), "ombix");
        return run_viewer(viewer, argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("ombix: out of memory\n", stderr);
        return exit_failure;
    }
}
