// Where a native host keeps screenshots.
#pragma once
#include <string>

namespace host {

// The pictures folder: $XDG_PICTURES_DIR when it is set (an absolute
// folder), else the one user-dirs.dirs names, otherwise the current folder; the name made unique there by "-2", "-3", ... before its
// extension when a file of that name exists.
std::string screenshot_path(const std::string& name);

}  // namespace host
