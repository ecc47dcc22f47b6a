// The contact sheet's page: one static HTML file that works from file://
// without a network, its style and script inside it.
#pragma once
#include <string>
#include <vector>

#include "state.h"

struct PageSettings {
    int32_t size = 0;     // thumbnail side in pixels
    std::string thumbs;   // the thumbnail folder, relative to the page
};

// The page for every entry: a grid of the drawn ones (name, folder, points,
// polygons, surfaces, size, format), a filter box over all of it, and the
// files that could not be drawn with their reasons. problems lists sources
// that could not be read.
std::string make_page(const GalleryState& state, const PageSettings& settings,
                      const std::vector<std::string>& problems);

// Text for HTML: the five special characters as references, control
// characters and bytes that are not UTF-8 as U+FFFD.
std::string html_text(const std::string& text);
// A byte count for people: "812 B", "27.1 KB", "3.4 MB".
std::string human_size(int64_t bytes);
