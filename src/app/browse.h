// Browsing the objects of a folder: the next, previous, first or last object
// of the current object's folder, in natural name order, wrapping around.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/failure.h"

struct SceneData;
struct Viewer;

enum class BrowseStep : uint8_t { next, previous, first, last };

// Where the viewer is in a folder.
struct Browsing {
    std::string object_path;         // the file of the object shown
    std::string folder;              // the folder listed, empty until the first step
    std::vector<std::string> names;  // its objects and meshes, in natural order
    int32_t index = -1;              // the object shown among them, -1 when it is not one of them
    // Whether a folder given at start-up opens its first object (the
    // viewer's; ombix-render takes object files only).
    bool start_folders = false;
};

// The files of folder the viewer may show: regular files that are LWOB
// objects or (where the import reads them) meshes of other formats, by their
// first bytes or their name's ending; hidden files left out. In natural
// order: runs of digits compare as numbers, letters without case
// ("ship2" before "Ship10").
std::vector<std::string> folder_objects(const std::string& folder);
bool natural_less(const std::string& a, const std::string& b);

// The window title of the object shown while browsing: "ship.lwo (3/127) - Ombix".
std::string browsing_title(const Browsing& browsing);

// A browsing key: shows the object the step leads to. A file that cannot be
// read is skipped (named, with why, on the status line and on standard
// error) and the step goes on to the next one; when none other loads, the
// object shown stays. Never ends the viewer.
void browse(Viewer& viewer, BrowseStep step);

// A folder dropped on the window: browsing starts in it with its first object.
void browse_folder(Viewer& viewer, const std::string& folder);

// The start-up's object, read into scene (an empty record): the file, or for a folder (where start_folders is
// set) its first object that loads (the others before it are skipped with a line on standard error).
// cancelled when a quit was asked for during an import.
Status load_start_object(Viewer& viewer, const std::string& path, SceneData& scene, bool& cancelled);
