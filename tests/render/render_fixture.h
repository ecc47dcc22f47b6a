// Shared set-up for the renderer tests: frame buffers surrounded by guard
// bytes, a renderer whose scene is built from small arrays, with its dot
// tables and texture, and the render context that hands them to the passes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "base/types.h"
#include "base/vars.h"
#include "render/context.h"
#include "render/dots.h"
#include "render/renderer.h"
#include "render/target.h"
#include "scene/rotate.h"
#include "scene/scene.h"

namespace rtest {

// A fixed pseudo-random sequence.
struct Sequence {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float between(float low, float high) { return low + (high - low) * static_cast<float>(next() % 65536) / 65536.0f; }
};

constexpr std::size_t guard_elements = 4096;
constexpr uint8_t guard_byte = 0xA5;
// Low, so that the depth test lets a stray write through and it shows.
constexpr uint16_t guard_word = 0x0001;

// chunkybuf1, chunkybuf2 and zbuf of the given size, each with guard
// elements before and after it, and the render target that names them.
// Buffers start all zero.
class Frame {
public:
    Frame(int32_t width, int32_t height);
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    RenderTarget& target() { return target_; }
    int32_t width() const { return target_.width; }
    int32_t height() const { return target_.height; }
    // The buffers as the renderer sees them at this moment.
    uint8_t* chunky1() const { return target_.chunkybuf1; }
    uint8_t* chunky2() const { return target_.chunkybuf2; }
    uint16_t* zbuf() const { return target_.zbuf; }
    uint8_t pixel(int32_t x, int32_t y) const { return chunky1()[static_cast<int64_t>(y) * width() + x]; }
    uint16_t depth(int32_t x, int32_t y) const { return zbuf()[static_cast<int64_t>(y) * width() + x]; }
    std::vector<uint8_t> pixels() const { return {chunky1(), chunky1() + size()}; }
    std::vector<uint16_t> depths() const { return {zbuf(), zbuf() + size()}; }
    // Number of non-zero pixels of chunkybuf1.
    int64_t lit_pixels() const;
    // chunkybuf1 and zbuf back to 0.
    void clear();
    // The two chunky buffers change places, as at the end of a frame loop
    // iteration.
    void swap_chunky();
    // True when no guard element of any buffer has changed.
    ::testing::AssertionResult guards_intact() const;

private:
    int64_t size() const { return static_cast<int64_t>(width()) * height(); }
    std::vector<uint8_t> c1_, c2_;
    std::vector<uint16_t> z_;
    RenderTarget target_;
};

// An object given directly as its per-vertex arrays: projected points
// (lwopoints3), optional object-space points (lwopoints2) and rotated normals
// (lwonormals3), and the polygons (index lists, surface word 1 each).
struct SceneSetup {
    std::vector<Float3> points3;
    std::vector<Float3> points2;
    std::vector<Float3> normals3;
    std::vector<std::vector<uint16_t>> polygons;
};

// A renderer with the built-in settings, for frames into a test's own
// buffers; its parts under the names the tests use. The texture and the dot
// sprite are absent until installed.
struct RenderState {
    RenderState() = default;
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    ViewerVars vars = builtin_vars;
    Renderer renderer{vars};
    SceneData& scene = renderer.scene;
    ViewAngles& view = renderer.view;
    LightState& light = renderer.light;
    PassFlags& flags = renderer.pass_flags;
    DotTables& dots = renderer.dots;
    std::span<uint8_t> texture;  // the renderer's texture buffer, once installed
    // Whether the passes read the scene's fan table (made by install_scene;
    // a scene put in place otherwise has none) or walk the polygon stream.
    bool use_fan_table = true;

    // Replaces the scene with the object of setup, as given (not prepared);
    // lwofis is set to -1.
    void install_scene(const SceneSetup& setup);
    // The renderer's dot sprite and sine table.
    void install_dots();
    // Allocates the renderer's texture; texel i = pattern(i).
    void install_texture(uint8_t (*pattern)(int32_t index));
    // The context for one frame into the given buffers: one band, on the
    // calling thread, reading the fan table (use_fan_table) or walking the
    // polygon stream.
    RenderContext context(Frame& frame);
};

class RenderTest : public ::testing::Test, public RenderState {};

}  // namespace rtest
