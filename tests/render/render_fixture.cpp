#include "render/render_fixture.h"

#include <cstdlib>
#include <cstring>

#include "core/vars.h"
#include "render/dots.h"
#include "render/target.h"
#include "scene/scene.h"
#include "scene/texture.h"
#include "support/test_support.h"

namespace rtest {

Frame::Frame(int32_t width, int32_t height)
    : width_(width),
      height_(height),
      c1_(static_cast<std::size_t>(width) * height + 2 * guard_elements, guard_byte),
      c2_(c1_.size(), guard_byte),
      z_(c1_.size(), guard_word) {
    clear();
    std::memset(chunky2(), 0, static_cast<std::size_t>(width) * height);
    render_target.width = width;
    render_target.height = height;
    render_target.chunkybuf1 = chunky1();
    render_target.chunkybuf2 = chunky2();
    render_target.zbuf = zbuf();
    viewer_vars.width = width;
    viewer_vars.height = height;
}

Frame::~Frame() { render_target = RenderTarget{}; }

// The frame loop swaps the two chunky buffers, so ask render_target which of
// ours is which.
uint8_t* Frame::chunky1() const {
    uint8_t* a = const_cast<uint8_t*>(c1_.data()) + guard_elements;
    uint8_t* b = const_cast<uint8_t*>(c2_.data()) + guard_elements;
    return render_target.chunkybuf1 == b ? b : a;
}

uint8_t* Frame::chunky2() const {
    uint8_t* a = const_cast<uint8_t*>(c1_.data()) + guard_elements;
    uint8_t* b = const_cast<uint8_t*>(c2_.data()) + guard_elements;
    return render_target.chunkybuf1 == b ? a : b;
}

uint16_t* Frame::zbuf() const { return const_cast<uint16_t*>(z_.data()) + guard_elements; }

int64_t Frame::lit_pixels() const {
    int64_t count = 0;
    const uint8_t* p = chunky1();
    for (int64_t i = 0; i < static_cast<int64_t>(width_) * height_; ++i) count += p[i] != 0;
    return count;
}

void Frame::clear() {
    std::memset(chunky1(), 0, static_cast<std::size_t>(width_) * height_);
    std::memset(zbuf(), 0, static_cast<std::size_t>(width_) * height_ * 2);
}

::testing::AssertionResult Frame::guards_intact() const {
    const std::size_t inner = static_cast<std::size_t>(width_) * height_;
    auto check = [&](const auto& buffer, auto pattern, const char* name) -> ::testing::AssertionResult {
        for (std::size_t i = 0; i < guard_elements; ++i) {
            if (buffer[i] != pattern)
                return ::testing::AssertionFailure() << name << " written " << (guard_elements - i)
                                                     << " elements before its start";
            if (buffer[guard_elements + inner + i] != pattern)
                return ::testing::AssertionFailure() << name << " written " << i << " elements past its end";
        }
        return ::testing::AssertionSuccess();
    };
    if (auto r = check(c1_, guard_byte, "chunky buffer A"); !r) return r;
    if (auto r = check(c2_, guard_byte, "chunky buffer B"); !r) return r;
    return check(z_, guard_word, "zbuf");
}

namespace {

template <typename T>
T* copy_array(const std::vector<T>& values, std::size_t count) {
    T* out = static_cast<T*>(std::calloc(count > 0 ? count : 1, sizeof(T)));
    if (!values.empty()) std::memcpy(out, values.data(), count * sizeof(T));
    return out;
}

}  // namespace

void install_scene(const SceneSetup& setup) {
    scene_subsystem_reset();
    const std::size_t vertices = setup.points3.size();
    std::vector<uint16_t> words;
    for (const auto& polygon : setup.polygons) {
        words.push_back(static_cast<uint16_t>(polygon.size()));
        words.insert(words.end(), polygon.begin(), polygon.end());
        words.push_back(1);
    }
    auto sized = [&](const std::vector<Float3>& v) { return v.empty() ? setup.points3 : v; };
    scene.pntssize = static_cast<int32_t>(vertices * 12);
    scene.polssize = static_cast<int32_t>(words.size() * 2);
    scene.lwopoints = copy_array(setup.points3, vertices);
    scene.lwopolys = copy_array(words, words.size());
    scene.lwopoints3 = copy_array(setup.points3, vertices);
    scene.lwopoints2 = copy_array(sized(setup.points2), vertices);
    scene.lwonormals2 = copy_array(sized(setup.normals3), vertices);
    scene.lwonormals3 = copy_array(sized(setup.normals3), vertices);
    scene.lwofis = copy_array(std::vector<float>(vertices, -1.0f), vertices);
}

void install_dots() {
    std::free(dot_sprite);
    dot_sprite = static_cast<uint8_t*>(std::malloc(dot_sprite_bytes));
    make_dot_sprite();
    make_sine_table();
}

void install_texture(uint8_t (*pattern)(int32_t index)) {
    std::free(envmapbuf);
    envmapbuf = static_cast<uint8_t*>(std::malloc(envmapsize));
    for (int32_t i = 0; i < envmapsize; ++i) envmapbuf[i] = pattern(i);
}

void RenderTest::SetUp() { test::reset_everything(); }

void RenderTest::TearDown() {
    render_target = RenderTarget{};
    test::reset_everything();
}

}  // namespace rtest
