// The ombix viewer: its start-up, frame loop and exit on the SDL backend.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/key_help.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "base/temporary_files.h"
#include "host/sdl/sdl_host.h"

namespace {

void print_help() {
    std::printf(
        "Usage: ombix OBJECT.lwo\n"
        "Shows a LightWave object (FORM LWOB) spinning in the Ombix software renderer.\n"
        "OBJECT may also be another mesh (LWO2, OBJ, PLY, 3DS, STL, glTF, ...), converted\n"
        "as mesh2lwob converts it, or a folder: its first object, Page Down the next.\n"
        "\n"
        "Keys and mouse:\n%s"
        "\n"
        "Without a settings file the screen-mode requester asks for the display mode\n"
        "and frame size; key m chooses anew. They are kept only when the settings are\n"
        "saved: s saves them to ENV:Ombix.vars ($XDG_RUNTIME_DIR/ombix, until the\n"
        "session ends), S also to ENVARC:Ombix.vars (~/.config/ombix, for good).\n",
        key_help_text().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // No signal leaves a temporary file; a closed pipe or a full file-size
    // limit is a write error.
    guard_temporaries_against_signals();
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
