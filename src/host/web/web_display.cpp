// Web backend: the display's buffers, its presentation in the canvas and its
// pacing.
#include "host/web/web_display.h"

#include <cmath>

#include "host/display_mode.h"
#include "host/web/web_bridge.h"

namespace host {

void bitmap_to_rgba(const Bitmap& bitmap, const uint32_t* rgb, std::vector<uint32_t>& rgba) {
    // ImageData holds R, G, B, A bytes: on a little-endian machine (as
    // WebAssembly is) the 32-bit value A << 24 | B << 16 | G << 8 | R.
    uint32_t table[256];
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = rgb[i];
        table[i] = 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
    }
    const std::size_t count = static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
    rgba.resize(count);
    const uint8_t* in = bitmap.pixels;
    uint32_t* out = rgba.data();
    for (std::size_t i = 0; i < count; ++i) out[i] = table[in[i]];
}

WebDisplay::~WebDisplay() {
    if (screen_open_) ombix_web_close_display();
    owner_.display_closed(this);
}

Status WebDisplay::open_screen(const DisplayMode& mode) {
    const ModeShape shape = decode_mode(mode.mode_id);
    char why[200] = {};
    if (!ombix_web_open_display(mode.width, mode.height, shape.scale, shape.fullscreen ? 1 : 0, why, sizeof why))
        return Status::failure(why);
    screen_open_ = true;
    if (shape.pace_hz > 0) pace_ms_ = 1000.0 / shape.pace_hz;
    return Status{};
}

void WebDisplay::present(const Bitmap& frame, const Palette& palette) {
    bitmap_to_rgba(frame, palette.rgb, rgba_);
    ombix_web_present(reinterpret_cast<const uint8_t*>(rgba_.data()), frame.width, frame.height);
}

bool WebDisplay::show(int index, const Palette& palette) {
    Bitmap* frame = buffer(index);
    if (!frame) return false;
    ombix_web_count_iteration();
    if (pace_ms_ > 0.0) {
        // Paced: wait for the next slot of the chosen rate, then show.
        const double now = ombix_web_now_ms();
        int64_t slot = static_cast<int64_t>(std::floor(now / pace_ms_));
        if (slot <= last_slot_) {
            slot = last_slot_ + 1;
            ombix_web_sleep(static_cast<double>(slot) * pace_ms_ - now);
        }
        last_slot_ = slot;
        present(*frame, palette);
        return true;
    }
    if (pacing_ == WebPacing::animation_frame) {
        ombix_web_wait_frame();
        present(*frame, palette);
        return true;
    }
    // At most one change per display refresh; the browser gets its turn in
    // any case, to paint and to deliver input.
    const uint32_t refresh = ombix_web_refresh_count();
    const bool accepted = !shown_once_ || refresh != last_refresh_;
    if (accepted) {
        present(*frame, palette);
        last_refresh_ = refresh;
        shown_once_ = true;
    }
    if (pacing_ == WebPacing::flat) {
        ombix_web_yield();
    } else {
        owner_.yield_when_due();
    }
    return accepted;
}

}  // namespace host
