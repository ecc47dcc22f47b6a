// Shared helpers of the scene tests: an object record loaded from generated
// bytes in a folder of its own, made fresh for each test.
#pragma once
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "scene/scene.h"
#include "support/test_support.h"

namespace scene_test {

// Loads the file into scene with its work arrays. A failure throws, so the
// test stops with the message instead of reading an empty record.
inline void load_into(const std::string& path, SceneData& scene) {
    scene.release();
    Status status = load_object(path.c_str(), scene);
    if (!status.failed()) status = alloc_work_arrays(scene);
    if (status.failed())
        throw std::runtime_error("loading " + path + " failed: " + status.message() + status.detail());
}

class SceneTest : public ::testing::Test {
protected:
    // Loads the bytes as an object file and allocates the work arrays.
    void load(const std::string& bytes) {
        const std::string path = dir_.file("object.lwo");
        test::write_file(path, bytes);
        load_into(path, scene);
    }
    test::TempDir dir_;
    SceneData scene;
};

}  // namespace scene_test
