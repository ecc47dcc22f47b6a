// Mapping of the program's logical paths onto the host's file system.
//   ENV:    -> $XDG_RUNTIME_DIR/ombix/  or $TMPDIR (else /tmp) /ombix-<uid>/ (mode 0700, must be
//              a real folder owned by the user that no one else can write); filled from ENVARC: when first
//              created.
//   ENVARC: -> $XDG_CONFIG_HOME/ombix/  or ~/.config/ombix/
// Any other name is used as it stands.
#pragma once
#include <cstdio>
#include <string>

#include "base/failure.h"
#include "base/owned.h"

enum class PathUse { read, write };

// Host path for a logical name. For ENV: and ENVARC: names the folder is
// prepared as the use requires (created for writing; ENV: created and filled
// from ENVARC: the first time). Returns an empty string when the folder cannot
// be used (for example a fallback folder owned by someone else).
std::string host_path(const std::string& name, PathUse use);

// The program's data folder (data/ beside the build, or share/ombix/ of the
// installation); empty when none is found.
std::string data_folder();

// Opens a relative texture name from the current folder, then from the data
// folder, as open_for_reading does; the path it opened goes into *opened.
// When neither opens, the failure says why the name did not open from the
// current folder.
Status open_data_file(const char* name, OpenFile& file, std::string* opened = nullptr);

// The folder the desktop names by variable (for example XDG_PICTURES_DIR): its
// absolute value in the environment, else its line in user-dirs.dirs of
// $XDG_CONFIG_HOME (or ~/.config), read as xdg-user-dir reads it. Empty when
// neither names one.
std::string user_folder(const char* variable);
