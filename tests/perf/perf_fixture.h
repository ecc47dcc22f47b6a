// A headless viewer with an object loaded and its display open, drawing
// with a given number of threads; objects made for the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/viewer_fixture.h"

namespace perf {

// The viewer of a test: built-in settings at the given frame size, the
// default texture, no requester; frame buffers start black.
struct LoadedViewer {
    test::TestViewer tv;
    bool ready = false;
    std::string failure;

    LoadedViewer(const std::string& object, int32_t width, int32_t height, int32_t threads);
    Viewer& viewer() { return tv.viewer; }
};

// A LightWave object from points and polygons.
std::string object_bytes(const std::vector<float>& xyz, const std::vector<std::vector<uint16_t>>& polygons);

// Two polygons of 65,535 corners over three points, each fan triangle
// covering the whole object, one polygon facing each way: a frame of it
// takes long at any size.
std::string stalling_object();

// A sphere of rings x sides quadrilaterals, as a second ordinary object.
std::string sphere_object(int rings, int sides);

}  // namespace perf
