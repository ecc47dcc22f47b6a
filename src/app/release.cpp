#include "app/release.h"

#include <cstdio>

#include "app/viewer.h"

void release_all(Viewer& viewer) {
    viewer.scene.release();
    viewer.texture.envmapbuf.reset();
    close_display(viewer);
    close_libraries(viewer.host, viewer.libraries);
    viewer.dot_sprite.reset();
    viewer.dots.dot_sprite = nullptr;
}

int finish(Viewer& viewer, const Status& status) {
    release_all(viewer);
    if (!status.failed()) return status.exit_code();
    viewer.console.put(status.message().c_str());
    if (!status.detail().empty()) {
        std::fprintf(stderr, "%s: %s\n", viewer.program_name, status.detail().c_str());
        std::fflush(stderr);
    }
    // A run ended by a quit during an import has nothing to say.
    if (!status.message().empty()) viewer.host.report_failure(status.message(), status.detail());
    return status.exit_code();
}

Viewer::~Viewer() {
    // Whatever a run left open, without the progress lines of a real exit.
    scene.release();
    display.display.reset();
    close_libraries(host, libraries);
}
