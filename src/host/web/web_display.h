// The web backend's display: three screen buffers in memory, shown in the
// page's canvas through the palette.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/screen_display.h"
#include "host/web/web_host.h"

namespace host {

// An 8-bit bitmap through a colour table (0x00RRGGBB) into RGBA bytes, as
// an ImageData holds them; rgba is resized to fit.
void bitmap_to_rgba(const Bitmap& bitmap, const uint32_t* rgb, std::vector<uint32_t>& rgba);

class WebDisplay final : public ScreenDisplay {
public:
    WebDisplay(WebHost& owner, WebPacing pacing, int32_t width, int32_t height)
        : ScreenDisplay(width, height), owner_(owner), pacing_(pacing) {}
    ~WebDisplay() override;

    // The screen step of opening: the page's canvas at the mode's size.
    Status open_screen(const DisplayMode& mode);

    bool show(int index, const Palette& palette) override;

private:
    void present(const Bitmap& frame, const Palette& palette);

    WebHost& owner_;
    WebPacing pacing_;
    bool screen_open_ = false;
    std::vector<uint32_t> rgba_;
    uint32_t last_refresh_ = 0;   // refresh count at the last accepted change
    bool shown_once_ = false;
    double pace_ms_ = 0.0;        // one paced slot; zero when the mode is not paced
    int64_t last_slot_ = -1;      // slot of the last accepted change
};

}  // namespace host
