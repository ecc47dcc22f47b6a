// What a contact sheet remembers between runs: for every file drawn or
// refused, what it was when it was looked at and what came of it, so that a
// second run draws only what is new or changed.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Entry {
    std::string path;
    std::string folder;
    std::string name;
    int64_t size = 0;
    int64_t mtime_ns = 0;
    bool drawn = false;        // a thumbnail exists; otherwise reason says why not
    std::string thumbnail;     // its name in the thumbnail folder
    bool spin = false;         // a turning animation beside it (thumbnail name, .gif)
    int64_t points = 0;
    int64_t polygons = 0;
    std::string format;
    std::vector<std::string> surfaces;
    std::string reason;
};

// The entries by path, and the settings they were made with: entries made
// with another thumbnail size are drawn again.
struct GalleryState {
    int32_t size = 0;
    std::map<std::string, Entry> entries;
};

// The state file's text, and back. A text that is not a state file (or of
// another version) reads as no state at all, so everything is drawn anew.
std::string format_state(const GalleryState& state);
GalleryState parse_state(const std::string& text);

// What ombix-render --info printed: "points N", "polygons N", "format F" and
// "surface NAME" lines; false when the lines are not such.
bool parse_info(const std::string& text, Entry& entry);
