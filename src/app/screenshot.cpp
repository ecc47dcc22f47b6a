/*
 * Takes the buffer last shown, names the picture after the host's clock in local time and hands
 * both to the host with the current palette.
 */
#include "app/screenshot.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "app/display.h"
#include "app/status.h"
#include "base/console.h"
#include "base/path_name.h"

void take_screenshot(host::Host& host, const DisplayState& d, StatusLine& status, const Console& console,
                     const char* program_name) {
    Bitmap* frame = d.display ? d.display->buffer(d.last_shown) : nullptr;
    // Without an open display the key does nothing, and the status line stays as it was.
    if (!frame) return;
    const std::time_t seconds = host.time_of_day().secs;
    std::tm local{};
    localtime_r(&seconds, &local);
    char name[64];
    std::strftime(name, sizeof name, "ombix-%Y%m%d-%H%M%S.png", &local);
    std::string where;
    Status saved = host.save_screenshot(name, *frame, d.palette, where);
    if (!saved.failed()) {
        // The name comes from where, which the host sets, not from the name asked for.
        set_status(status, "screenshot %s", file_name_of(where).c_str());
    } else {
        set_status(status, "screenshot failed");
        console.reason("%s: screenshot failed: %s\n", program_name, saved.message().c_str());
    }
}
