// Helpers for driving and inspecting the requesters in tests.
#pragma once
#include <string>
#include <vector>

#include "host/font8x8.h"
#include "host/requester/draw.h"
#include "host/requester/event.h"

namespace reqtest {

using requester::Event;
using requester::Key;
using requester::Rect;

// The bitmap points into the pixels vector. pixels is declared first so that it exists when its
// address is taken, and a copied Canvas would still draw into the original's pixels. at() checks
// no bounds.
struct Canvas {
    Canvas(int w, int h) : pixels(static_cast<std::size_t>(w) * h, 0xEE), bitmap{w, h, pixels.data()} {}
    std::vector<uint8_t> pixels;
    Bitmap bitmap;
    uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * bitmap.width + x]; }
    // The right and bottom edges are exclusive; an empty rectangle gives 0.
    int count(const Rect& r, uint8_t pen) const {
        int n = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) n += at(x, y) == pen;
        return n;
    }
    // True when the text's glyph pixels (cell tops at y) are all in `pen`
    // and the rest of its cells are not.
    bool shows_text(int x, int y, const std::string& text, uint8_t pen) const {
        // Cell i starts at x + 8 * i, and bit 0x80 of a glyph row is its leftmost pixel. Both
        // directions are compared, so extra ink in a cell fails too.
        for (std::size_t i = 0; i < text.size(); ++i) {
            const uint8_t* g = font_glyph(static_cast<unsigned char>(text[i]));
            for (int row = 0; row < font_height; ++row)
                for (int col = 0; col < font_width; ++col) {
                    bool on = g[row] & (0x80u >> col);
                    bool inked = at(x + static_cast<int>(i) * 8 + col, y + row) == pen;
                    if (on != inked) return false;
                }
        }
        return true;
    }
};

inline Event key(Key k, bool shift = false) { return Event::key_press(k, shift); }

// Sends one character event per char and ignores what handle() returns.
template <class State>
void type(State& state, const std::string& text) {
    for (char c : text) state.handle(Event::character(c));
}

template <class State>
void press(State& state, Key k, int times = 1) {
    for (int i = 0; i < times; ++i) state.handle(Event::key_press(k));
}

// Integer division rounds an odd width down, which still lands inside.
inline int centre_x(const Rect& r) { return r.x + r.w / 2; }
inline int centre_y(const Rect& r) { return r.y + r.h / 2; }

}  // namespace reqtest
