// Where a native host keeps screenshots, and how a new one is saved there.
#pragma once
#include <string>

#include "base/bitmap.h"
#include "base/failure.h"

namespace host {

// The names of a screenshot tried in turn: in the pictures folder
// ($XDG_PICTURES_DIR when it is set, an absolute folder, else the one
// user-dirs.dirs names, otherwise the current folder) the name itself for
// n = 1, then with "-2", "-3", ... up to "-999" before its extension.
constexpr int max_screenshot_number = 999;
std::string screenshot_candidate(const std::string& name, int n);

// The first of those names that does not exist now.
std::string screenshot_path(const std::string& name);

// The frame as a new 8-bit palette PNG under the first of those names that
// can be made: each is created exclusively, so no existing file is ever
// replaced and no link or FIFO in its place is written through. The path
// goes into where; a failure says why (also when all 999 names are taken).
Status save_new_screenshot(const std::string& name, const Bitmap& frame, const Palette& palette,
                           std::string& where);

}  // namespace host
