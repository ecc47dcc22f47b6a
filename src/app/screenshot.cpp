#include "app/screenshot.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "app/viewer.h"

void take_screenshot(Viewer& viewer) {
    DisplayState& d = viewer.display;
    Bitmap* frame = d.display ? d.display->buffer(d.last_shown) : nullptr;
    if (!frame) return;
    const std::time_t seconds = viewer.host.time_of_day().secs;
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    std::strftime(name, sizeof name, "ombix-%Y%m%d-%H%M%S.png", &local);
    std::string result;
    if (viewer.host.save_screenshot(name, *frame, d.palette, result)) {
        std::size_t slash = result.rfind('/');
        set_status(viewer.status, "screenshot %s", slash == std::string::npos ? result.c_str() : result.c_str() + slash + 1);
    } else {
        set_status(viewer.status, "screenshot failed");
        std::fprintf(stderr, "%s: screenshot failed: %s\n", viewer.program_name, result.c_str());
        std::fflush(stderr);
    }
}
