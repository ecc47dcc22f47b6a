#include "app/release.h"

#include <cstdio>

#include "app/viewer.h"

void release_all(Viewer& viewer) {
    if (!viewer.started) return;
    Renderer& renderer = viewer.renderer;
    renderer.scene.release();
    renderer.texture.envmapbuf.reset();
    close_display(viewer);
    close_libraries(viewer.host, viewer.libraries);
    renderer.release_dots();
}

int finish(Viewer& viewer, const Status& status) {
    release_all(viewer);
    if (!status.failed()) return status.exit_code();
    viewer.console.put(status.message().c_str());
    if (!status.detail().empty()) {
        viewer.console.reason("%s: %s\n", viewer.program_name, status.detail().c_str());
    }
    // A run ended by a quit during an import has nothing to say.
    if (!status.message().empty()) viewer.host.report_failure(status.message(), status.detail());
    return status.exit_code();
}

Viewer::~Viewer() {
    // Whatever a run left open, without the progress lines of a real exit.
    renderer.scene.release();
    display.display.reset();
    close_libraries(host, libraries);
}
