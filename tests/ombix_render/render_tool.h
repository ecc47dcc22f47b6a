// Running ombix-render as a child process, with a small scene of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace rtool {

std::string tool_path();

// A folder holding a cube (cube.lwo) and a patterned texture (tex.chunky); the
// tool runs with this folder as its working folder.
class Scene {
public:
    Scene();
    const std::string& dir() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    // ombix-render with the texture, the given arguments and then the object
    // (the cube unless object is given).
    test::ChildResult run(const std::vector<std::string>& args, const std::string& object = "cube.lwo") const;
    // Names in the folder besides the cube and the texture, sorted.
    std::vector<std::string> outputs() const;

private:
    test::TempDir dir_;
};

// The pixel bytes of a binary PGM the tool wrote, after checking its header.
std::vector<uint8_t> pgm_pixels(const std::string& path, int width, int height);

// The big-endian 32-bit number at a byte offset.
uint32_t be32(const std::string& bytes, std::size_t at);
// The data of the first chunk of a type in a PNG file's bytes, or "".
std::string png_chunk(const std::string& png, const char* type);

// Full path of a program on PATH, or "" when there is none.
std::string find_program(const std::string& name);
// The frames of an image decoded by ImageMagick as 8-bit values, all frames
// one after another, each whole as a viewer shows it (drawn over the ones
// before): grey ("gray") or red, green, blue ("rgb") per pixel; empty when
// convert is missing or fails.
std::string decode(const std::string& path, const std::string& channels = "gray");

}  // namespace rtool
