// The screenshot key: the frame on screen kept as a picture.
#pragma once

struct Viewer;

// Saves the frame last shown (with the overlay as the user saw it) through
// the host as "ombix-YYYYMMDD-HHMMSS.png" and says where on the status line;
// a failure is said there and on standard error, and the viewer goes on.
void take_screenshot(Viewer& viewer);
