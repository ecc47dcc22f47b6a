#include "app/screenshot.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "app/display.h"
#include "app/status.h"

void take_screenshot(host::Host& host, const DisplayState& d, StatusLine& status, const char* program_name) {
    Bitmap* frame = d.display ? d.display->buffer(d.last_shown) : nullptr;
    if (!frame) return;
    const std::time_t seconds = host.time_of_day().secs;
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    std::strftime(name, sizeof name, "ombix-%Y%m%d-%H%M%S.png", &local);
    std::string result;
    if (host.save_screenshot(name, *frame, d.palette, result)) {
        std::size_t slash = result.rfind('/');
        set_status(status, "screenshot %s", slash == std::string::npos ? result.c_str() : result.c_str() + slash + 1);
    } else {
        set_status(status, "screenshot failed");
        std::fprintf(stderr, "%s: screenshot failed: %s\n", program_name, result.c_str());
        std::fflush(stderr);
    }
}
