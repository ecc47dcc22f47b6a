/*
 * Opens the four libraries in turn, storing each handle in the shared record at once. close_all
 * does not return, so a later open runs only after the earlier ones succeeded.
 */
#include "core/libraries.h"

#include "core/close_all.h"

// Zeroed as a global, so close_libraries sees null for libraries not yet opened.
Libraries libraries;

void open_libraries() {
    libraries.graphics = os::OpenLibrary("graphics.library", 39);
    if (!libraries.graphics) close_all("Couldn't open Gfx V39\n");
    libraries.intuition = os::OpenLibrary("intuition.library", 39);
    if (!libraries.intuition) close_all("Couldn't open Intuition V39\n");
    libraries.lowlevel = os::OpenLibrary("lowlevel.library", 39);
    if (!libraries.lowlevel) close_all("Couldn't open LowLevel V39\n");
    libraries.asl = os::OpenLibrary("asl.library", 38);
    if (!libraries.asl) close_all("Couldn't open Asl V38\n");
}

void close_libraries() {
    os::Library** order[] = {&libraries.asl, &libraries.lowlevel, &libraries.intuition,
                             &libraries.graphics};
    for (os::Library** library : order) {
        if (*library) {
            os::CloseLibrary(*library);
            *library = nullptr;
        }
    }
}
