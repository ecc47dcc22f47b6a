/*
 * Opens, re-opens and closes the display as one unit: frame buffers, screen, window and a ring of
 * three screen buffers. The settings in viewer_vars give the mode and size, open_display copies
 * that size into render_target for the renderer, and choose_display closes everything, lets the
 * user pick a mode and opens again. Pointers in display_state and render_target double as the
 * record of what exists, so teardown copes with a display that opened only partly. Opening expects
 * a closed display, because it overwrites those pointers without releasing them.
 */
#include "display/display.h"

#include <cstdlib>

#include "core/close_all.h"
#include "core/console.h"
#include "core/vars.h"
#include "display/palette.h"
#include "render/target.h"

// Static storage starts zeroed, so the null screen pointer means closed; start-up tests it before
// opening.
DisplayState display_state;

namespace {

// The screen's pen list, in pen-index order, ended by 0xFFFF.
const uint16_t screen_pens[] = {0, 1, 1, 2, 1, 3, 2, 0, 2, 1, 2, 1, 0xFFFF};

const os::TextAttr screen_font = {"topaz.font", 8, 0, os::FPF_ROMFONT};

// An invisible pointer: two control words, two words for each of the two
// rows, two closing words, all zero.
const uint16_t blank_pointer[8] = {};

// Takes the pointer by reference so the owner's copy is nulled too. free accepts null, so a buffer
// that was never allocated needs no test.
template <typename T>
void release(T*& buffer) {
    std::free(buffer);
    buffer = nullptr;
}

}  // namespace

// For tests: releases what a previous test left open, without the progress
// lines, and starts from a closed display.
void display_subsystem_reset() {
    DisplayState& d = display_state;
    // Buffers go before the screen, since freeing one needs d.screen.
    for (os::ScreenBuffer*& buffer : d.scrbuf_alloc) {
        if (buffer) os::FreeScreenBuffer(d.screen, buffer);
        buffer = nullptr;
    }
    if (d.window) os::CloseWindow(d.window);
    if (d.screen) os::CloseScreen(d.screen);
    RenderTarget& t = render_target;
    release(d.planarbuf1);
    release(d.planarbuf2);
    release(t.chunkybuf1);
    release(t.chunkybuf2);
    release(t.zbuf);
    d = DisplayState{};
    t = RenderTarget{};
}

// The limit is on the product, not on each side: 8192 x 2048 is exactly 16777216 pixels and
// passes. A 320 x 256 frame at 2 bytes per pixel takes 163840 bytes.
void* alloc_frame_buffer(int64_t width, int64_t height, int64_t bytes_per_pixel) {
    constexpr int64_t max_pixels = int64_t{os::max_frame_side} * os::max_frame_side;
    if (width <= 0 || height <= 0 || width * height > max_pixels) return nullptr;
    return std::malloc(static_cast<std::size_t>(width * height * bytes_per_pixel));
}

// With buffers A, B, C in the ring the result is B, C, A. Neither scrbuf_alloc nor the bitmap in
// display_state.rport changes here, so drawing through the port still reaches the old buffer until
// it is pointed elsewhere.
void rotate_scrbuf() {
    os::ScreenBuffer** ring = display_state.scrbuf;
    os::ScreenBuffer* shown = ring[0];
    ring[0] = ring[1];
    ring[1] = ring[2];
    ring[2] = shown;
}

void open_display() {
    DisplayState& d = display_state;
    RenderTarget& t = render_target;
    const ViewerVars& v = viewer_vars;
    int64_t w = v.width;
    int64_t h = v.height;

    t.chunkybuf1 = static_cast<uint8_t*>(alloc_frame_buffer(w, h, 1));
    if (!t.chunkybuf1) close_all("Couldn't allocate *chunkybuf1 memory\n");
    t.chunkybuf2 = static_cast<uint8_t*>(alloc_frame_buffer(w, h, 1));
    if (!t.chunkybuf2) close_all("Couldn't allocate *chunkybuf2 memory\n");
    t.zbuf = static_cast<uint16_t*>(alloc_frame_buffer(w, h, 2));
    if (!t.zbuf) close_all("Couldn't allocate *zbuf memory\n");
    d.planarbuf1 = static_cast<uint8_t*>(alloc_frame_buffer(w, h, 1));
    if (!d.planarbuf1) close_all("Couldn't allocate *planarbuf1 memory\n");
    d.planarbuf2 = static_cast<uint8_t*>(alloc_frame_buffer(w, h, 1));
    if (!d.planarbuf2) close_all("Couldn't allocate *planarbuf2 memory\n");
    // The renderer works with the size the buffers were allocated for; a vars
    // file loaded while the display is open changes viewer_vars only.
    t.width = v.width;
    t.height = v.height;

    os::ScreenTags screen_tags{};
    screen_tags.SA_DisplayID = v.mode_id;
    screen_tags.SA_Overscan = os::OSCAN_TEXT;
    screen_tags.SA_Width = v.width;
    screen_tags.SA_Height = v.height;
    // Eight bits per pixel give 256 pens, the number load_palette fills.
    screen_tags.SA_Depth = 8;
    screen_tags.SA_AutoScroll = true;
    screen_tags.SA_Pens = screen_pens;
    screen_tags.SA_Title = "<Esc> to quit.";
    screen_tags.SA_ShowTitle = false;
    screen_tags.SA_Quiet = true;
    screen_tags.SA_Interleaved = true;
    screen_tags.SA_Font = &screen_font;
    d.screen = os::OpenScreenTags(screen_tags);
    if (!d.screen) close_all("Couldn't open screen\n");

    os::WindowTags window_tags{};
    window_tags.WA_Borderless = true;
    window_tags.WA_Backdrop = true;
    // DELTAMOVE makes mouse-move messages carry relative movement instead of positions.
    window_tags.WA_IDCMP = os::IDCMP_MOUSEBUTTONS | os::IDCMP_MOUSEMOVE | os::IDCMP_RAWKEY |
                           os::IDCMP_DELTAMOVE | os::IDCMP_VANILLAKEY;
    window_tags.WA_NoCareRefresh = true;
    window_tags.WA_Activate = true;
    window_tags.WA_SmartRefresh = true;
    window_tags.WA_CustomScreen = d.screen;
    // Delivers the right button as ordinary button messages instead of starting menu handling.
    window_tags.WA_RMBTrap = true;
    window_tags.WA_ReportMouse = true;
    d.window = os::OpenWindowTags(window_tags);
    if (!d.window) close_all("Couldn't open window\n");

    for (int i = 0; i < 3; ++i) {
        // The first buffer wraps the screen's own bitmap; the other two get bitmaps of their own.
        d.scrbuf_alloc[i] = os::AllocScreenBuffer(d.screen, nullptr, i == 0 ? os::SB_SCREEN_BITMAP : 0);
        d.scrbuf[i] = d.scrbuf_alloc[i];
    }
    // Tested after the loop, when every buffer that was obtained is already in scrbuf_alloc, where
    // close_display looks for it.
    if (!d.scrbuf[0] || !d.scrbuf[1] || !d.scrbuf[2]) {
        console_printf("AllocScreenBuffer() failed\n");
        close_all("AllocScreenBuffer() failed");
    }

    os::InitRastPort(&d.rport);
    d.rport.BitMap = d.scrbuf[0]->sb_BitMap;
    // Pen 255 is full white at any gamma, since 255 / 255 = 1 and 1 to any power stays 1.
    os::SetAPen(&d.rport, 255);
    // JAM2 also paints the background of each character cell, so new text covers what was under
    // it.
    os::SetDrMd(&d.rport, os::JAM2);

    // Needs the open screen for its viewport, and leaves the gamma values in the status line.
    load_palette();
    os::SetPointer(d.window, blank_pointer, 2, 16, 0, 0);
}

// Works from scrbuf_alloc because the ring may have been rotated. Each released pointer is nulled,
// so a repeated call only prints the progress lines.
void close_display() {
    DisplayState& d = display_state;
    RenderTarget& t = render_target;
    console_printf("freescreenbuffers ...\n");
    if (d.scrbuf_alloc[0]) {
        // Puts the screen's own bitmap back on display before any buffer is freed; the two frame
        // waits give the change time to take effect.
        os::ChangeScreenBuffer(d.screen, d.scrbuf_alloc[0]);
        console_printf("changescreenbuffer done\n");
        os::WaitTOF();
        os::WaitTOF();
        os::FreeScreenBuffer(d.screen, d.scrbuf_alloc[0]);
        d.scrbuf_alloc[0] = nullptr;
    }
    console_printf("done 0\n");
    if (d.scrbuf_alloc[1]) {
        os::FreeScreenBuffer(d.screen, d.scrbuf_alloc[1]);
        d.scrbuf_alloc[1] = nullptr;
    }
    console_printf("done 1\n");
    if (d.scrbuf_alloc[2]) {
        os::FreeScreenBuffer(d.screen, d.scrbuf_alloc[2]);
        d.scrbuf_alloc[2] = nullptr;
    }
    console_printf("done 2\n");
    if (d.window) {
        os::CloseWindow(d.window);
        d.window = nullptr;
    }
    if (d.screen) {
        os::CloseScreen(d.screen);
        d.screen = nullptr;
    }
    release(d.planarbuf1);
    release(d.planarbuf2);
    release(t.chunkybuf1);
    release(t.chunkybuf2);
    release(t.zbuf);
}

void choose_display() {
    close_display();
    os::ScreenModeRequestTags tags{true, true, true};
    // Without a requester the earlier mode and size stay in viewer_vars and are used for opening.
    if (os::ScreenModeRequester* requester = os::AllocAslRequestTags(tags)) {
        os::AslRequest(requester);
        ViewerVars& v = viewer_vars;
        // Copied before FreeAslRequest, which ends the record's life.
        v.mode_id = requester->sm_DisplayID;
        v.width = requester->sm_DisplayWidth;
        v.height = requester->sm_DisplayHeight;
        os::FreeAslRequest(requester);
        console_printf("display parameters: 0x%08x, %d, %d\n", v.mode_id, v.width, v.height);
    }
    open_display();
}
