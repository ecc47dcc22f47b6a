// The ombix viewer: its start-up, frame loop and exit on the SDL backend.
#include <cstdio>
#include <new>

#include "app/startup.h"
#include "app/viewer.h"
#include "host/sdl/sdl_host.h"

int main(int argc, char** argv) {
    try {
        host::SdlHost host;
        Viewer viewer(host, Console(stdout), "ombix");
        return run_viewer(viewer, argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("ombix: out of memory\n", stderr);
        return exit_failure;
    }
}
