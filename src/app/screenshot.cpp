#include "app/screenshot.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "app/viewer.h"
#include "base/path_name.h"

void take_screenshot(Viewer& viewer) {
    DisplayState& d = viewer.display;
    Bitmap* frame = d.display ? d.display->buffer(d.last_shown) : nullptr;
    if (!frame) return;
    const std::time_t seconds = viewer.host.time_of_day().secs;
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    std::strftime(name, sizeof name, "ombix-%Y%m%d-%H%M%S.png", &local);
    std::string where;
    Status saved = viewer.host.save_screenshot(name, *frame, d.palette, where);
    if (!saved.failed()) {
        set_status(viewer.status, "screenshot %s", file_name_of(where).c_str());
    } else {
        set_status(viewer.status, "screenshot failed");
        viewer.console.reason("%s: screenshot failed: %s\n", viewer.program_name, saved.message().c_str());
    }
}
