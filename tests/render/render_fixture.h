// Shared set-up for the renderer tests: frame buffers surrounded by guard
// bytes, a scene built from small arrays, the dot tables and a texture.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/types.h"

namespace rtest {

constexpr std::size_t guard_elements = 4096;
constexpr uint8_t guard_byte = 0xA5;
// Low, so that the depth test lets a stray write through and it shows.
constexpr uint16_t guard_word = 0x0001;

// chunkybuf1, chunkybuf2 and zbuf of the given size, each with guard
// elements before and after it, installed into render_target (and the size
// into viewer_vars). Buffers start all zero.
class Frame {
public:
    Frame(int32_t width, int32_t height);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The buffers as the renderer sees them at this moment.
    uint8_t* chunky1() const;
    uint8_t* chunky2() const;
    uint16_t* zbuf() const;
    uint8_t pixel(int32_t x, int32_t y) const { return chunky1()[static_cast<int64_t>(y) * width_ + x]; }
    uint16_t depth(int32_t x, int32_t y) const { return zbuf()[static_cast<int64_t>(y) * width_ + x]; }
    // Number of non-zero pixels of chunkybuf1.
    int64_t lit_pixels() const;
    void clear();
    // True when no guard element of any buffer has changed.
    ::testing::AssertionResult guards_intact() const;

private:
    int32_t width_, height_;
    std::vector<uint8_t> c1_, c2_;
    std::vector<uint16_t> z_;
};

// Installs an object directly into the scene: projected points (lwopoints3),
// optional object-space points (lwopoints2) and rotated normals (lwonormals3),
// and the polygons (index lists, surface word 1 each). lwofis is set to -1.
struct SceneSetup {
    std::vector<Float3> points3;
    std::vector<Float3> points2;
    std::vector<Float3> normals3;
    std::vector<std::vector<uint16_t>> polygons;
};
void install_scene(const SceneSetup& setup);

// Allocates dot_sprite and builds it and the sine table.
void install_dots();
// Allocates envmapbuf; texel i = pattern(i).
void install_texture(uint8_t (*pattern)(int32_t index));

// Resets every subsystem before and after each test.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace rtest
