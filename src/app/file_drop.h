// A file dropped on the window.
#pragma once
#include <string>

struct Viewer;

// Only regular files (and folders) are taken; a device, a FIFO or a socket
// is refused without a read. An LWOB object, or a mesh the import reads,
// replaces the object shown (the reader's checks apply; one that fails them
// leaves the current object, says why on the status line and on standard
// error, and the viewer goes on). Any other file of at most 65536 bytes (an
// IFF picture as well) replaces the texture, as a file chosen with the
// texture key would. A larger file is tried by the import and otherwise
// refused with a status message. A folder is browsed (browse.h): its first
// object is shown.
void drop_file(Viewer& viewer, const std::string& path);

// What became of a request to show another object.
enum class ObjectChange { shown, refused, cancelled };

// Reads the object file at path and, when it loads, shows it in place of the
// current one (prepared, projected, the window titled with title, and the
// status "object NAME"). Otherwise the current object stays and why holds the
// status text (the reader's message without its line feed) and the reason
// for standard error; cancelled when a quit was asked for during its import.
ObjectChange replace_object(Viewer& viewer, const std::string& path, const std::string& title,
                            std::string& status_text, std::string& why);

// The window title of an object: "ship.lwo - Ombix".
std::string object_title(const std::string& path);
