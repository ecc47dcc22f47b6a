// What the web backend asks of the page: the functions of web_bridge.js,
// linked in as imports of the WebAssembly module. Those marked "suspends"
// give the browser its turn: the C++ stack is put aside (Asyncify) and taken
// up again when the awaited thing has happened; each is listed in the build's
// ASYNCIFY_IMPORTS.
#pragma once
#include <cstdint>

#include "host/web/dom_input.h"

extern "C" {

// True when the page has a canvas element to draw into.
int ombix_web_page_usable(void);

// Sizes the canvas for a frame of width x height pixels shown at a whole
// scale (0: the largest that fits the page) or full screen, and routes input
// to the viewer. 0 when the canvas has no 2D context; reason (reason_size
// bytes) then says why.
int ombix_web_open_display(int32_t width, int32_t height, int32_t scale, int32_t fullscreen, char* reason,
                           int32_t reason_size);
void ombix_web_close_display(void);
// Puts width x height RGBA pixels into the canvas.
void ombix_web_present(const uint8_t* rgba, int32_t width, int32_t height);
// Display refreshes (animation frames) seen since the page started.
uint32_t ombix_web_refresh_count(void);
// Counts one iteration of the frame loop (one change request), for the
// page's rate line.
void ombix_web_count_iteration(void);

// The canvas shows a requester of width x height pixels; input goes to it,
// with positions, and the mouse is let go.
void ombix_web_begin_requester(int32_t width, int32_t height);
// Back to the open display's canvas, or to none.
void ombix_web_end_requester(void);

// The next input event the page queued: 1 and *event filled, or 0.
int ombix_web_take_input(host::DomEvent* event);
// Suspends until an input event is queued, then takes it.
void ombix_web_wait_input(host::DomEvent* event);

// Suspends for one turn of the page's task loop (a message to itself, which
// no timer clamps); while the page is hidden, until it shows again.
void ombix_web_yield(void);
// Suspends until the page's task loop has run timers (setTimeout 0): a turn
// that headless browsers' virtual time also runs.
void ombix_web_yield_timer(void);
// Suspends until the next animation frame (a display refresh); when the page
// is hidden and frames stop, after a short timeout.
void ombix_web_wait_frame(void);
// Suspends for at least ms milliseconds.
void ombix_web_sleep(double ms);

// Offers width x height RGBA pixels to the user as a PNG download called name.
void ombix_web_download_png(const uint8_t* rgba, int32_t width, int32_t height, const char* name);
// The page's title.
void ombix_web_set_title(const char* title);

// Milliseconds since the epoch, with the fraction the browser gives.
double ombix_web_now_ms(void);

// Keeps the files of the two settings folders in the browser's storage:
// env_folder in sessionStorage, envarc_folder in localStorage. Fills the
// folders from the storage the first time (per page), then copies every file
// written, renamed or removed there back into it.
void ombix_web_attach_settings(const char* env_folder, const char* envarc_folder);

}  // extern "C"
