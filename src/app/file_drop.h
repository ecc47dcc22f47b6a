// A file dropped on the window.
#pragma once
#include <string>

struct Viewer;

// A file that begins as an IFF FORM replaces the object shown (the reader's
// checks apply; one that fails them leaves the current object, says why on
// the status line and on standard error, and the viewer goes on). Any other
// file of at most 65536 bytes replaces the texture, as a file chosen with the
// texture key would. Anything else is refused with a status message.
void drop_file(Viewer& viewer, const std::string& path);
