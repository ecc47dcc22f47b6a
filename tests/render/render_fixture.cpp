/*
 * Builds the frame buffers and renderer state that the render tests draw with. A Frame owns three
 * vectors and gives out pointers that start past a run of guard elements, so a stray write breaks
 * a known pattern that guards_intact looks for afterwards. RenderState fills the renderer's own
 * scene, dot tables and texture through the install functions, and context then joins them with a
 * Frame's target for the passes. Install before calling context, which takes the texture pointer
 * and the fan table as they stand at that moment.
 */
#include "render/render_fixture.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "scene/texture.h"

namespace rtest {

// c2_ and z_ take their length from c1_, which works because the class declares c1_ first. A 64 x
// 48 frame gives 3072 + 2 * 4096 = 11264 elements in each vector.
Frame::Frame(int32_t width, int32_t height)
    : c1_(static_cast<std::size_t>(width) * height + 2 * guard_elements, guard_byte),
      c2_(c1_.size(), guard_byte),
      z_(c1_.size(), guard_word) {
    // size() multiplies these two, so they must be set before clear() and the memset below.
    target_.width = width;
    target_.height = height;
    target_.chunkybuf1 = c1_.data() + guard_elements;
    target_.chunkybuf2 = c2_.data() + guard_elements;
    target_.zbuf = z_.data() + guard_elements;
    clear();
    // clear() leaves chunkybuf2 alone, so its guard pattern between the guards is zeroed here.
    std::memset(chunky2(), 0, static_cast<std::size_t>(size()));
}

int64_t Frame::lit_pixels() const {
    int64_t count = 0;
    const uint8_t* p = chunky1();
    for (int64_t i = 0; i < size(); ++i) count += p[i] != 0;
    return count;
}

void Frame::clear() {
    std::memset(chunky1(), 0, static_cast<std::size_t>(size()));
    std::memset(zbuf(), 0, static_cast<std::size_t>(size()) * 2);
}

// Only the pointers move. The vectors stay put, so guards_intact checks the same memory after any
// number of swaps.
void Frame::swap_chunky() { std::swap(target_.chunkybuf1, target_.chunkybuf2); }

::testing::AssertionResult Frame::guards_intact() const {
    const std::size_t inner = static_cast<std::size_t>(size());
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

// The scene frees its arrays with free(), so they come from calloc.
template <typename T>
T* copy_array(const std::vector<T>& values, std::size_t count) {
    // At least one element is allocated, so a null result means failure even when count is 0.
    T* out = static_cast<T*>(std::calloc(count > 0 ? count : 1, sizeof(T)));
    if (out == nullptr) throw std::bad_alloc();
    // A non-empty values must hold at least count elements; an empty one leaves the zeros from
    // calloc.
    if (!values.empty()) std::memcpy(out, values.data(), count * sizeof(T));
    return out;
}

}  // namespace

void RenderState::install_scene(const SceneSetup& setup) {
    scene.release();
    const std::size_t vertices = setup.points3.size();
    // Each polygon becomes its corner count, its indices and a surface word: {0, 1, 2} turns into
    // 3 0 1 2 1, five words or 10 bytes of polssize.
    std::vector<uint16_t> words;
    for (const auto& polygon : setup.polygons) {
        words.push_back(static_cast<uint16_t>(polygon.size()));
        words.insert(words.end(), polygon.begin(), polygon.end());
        words.push_back(1);
    }
    // An array left out of the setup is replaced by points3, so vertices elements can be copied
    // from it.
    auto sized = [&](const std::vector<Float3>& v) { return v.empty() ? setup.points3 : v; };
    scene.pntssize = static_cast<int32_t>(vertices * 12);
    scene.polssize = static_cast<int32_t>(words.size() * 2);
    scene.lwopoints.reset(copy_array(setup.points3, vertices));
    scene.lwopolys.reset(copy_array(words, words.size()));
    scene.lwopoints3.reset(copy_array(setup.points3, vertices));
    scene.lwopoints2.reset(copy_array(sized(setup.points2), vertices));
    scene.lwonormals2.reset(copy_array(sized(setup.normals3), vertices));
    scene.lwonormals3.reset(copy_array(sized(setup.normals3), vertices));
    scene.lwofis.reset(copy_array(std::vector<float>(vertices, -1.0f), vertices));
    // Built last, because it reads the scene arrays filled above.
    if (!renderer.fans.build(scene)) throw std::bad_alloc();
}

void RenderState::install_dots() {
    if (renderer.make_dots().failed()) throw std::bad_alloc();
}

void RenderState::install_texture(uint8_t (*pattern)(int32_t index)) {
    Allocation<uint8_t>& buffer = renderer.texture.envmapbuf;
    buffer.reset(static_cast<uint8_t*>(std::calloc(envmapsize, 1)));
    if (!buffer) throw std::bad_alloc();
    texture = std::span<uint8_t>(buffer.get(), envmapsize);
    for (int32_t i = 0; i < envmapsize; ++i) texture[i] = pattern(i);
}

RenderContext RenderState::context(Frame& frame) {
    RenderContext context{vars, scene, view, light, flags, texture.empty() ? nullptr : texture.data(),
                          dots, frame.target()};
    if (use_fan_table && renderer.fans.built()) context.fans = &renderer.fans;
    return context;
}

}  // namespace rtest
