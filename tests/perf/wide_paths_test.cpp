// The wide forms of the per-vertex loops and of the backgrounds give exactly
// the values of the portable forms: bit for bit, on ordinary values and on
// the awkward ones (signed zeros, tiny and huge values, infinities, NaN). The
// wide forms are called by name, so the comparison holds whichever form the
// program picks; where the build or the processor has none, those tests skip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "base/cpu_features.h"
#include "render/background.h"
#include "render/passes.h"
#include "render/target.h"
#include "scene/rotate.h"
#include "scene/rotate_wide.h"

namespace {

#if OMBIX_X86_WIDE
// Vertices of every kind, in a count that is not a multiple of eight, so
// both the eight-wide loop and its tail run.
std::vector<Float3> awkward_vectors(std::size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> scene(-123.0f, 123.0f);
    std::uniform_int_distribution<uint32_t> bits;
    const float specials[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 1e30f, -1e30f, 3e38f,
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), -250.0f, 249.9995f, 2147483.5f};
    std::vector<Float3> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        float v[3];
        for (float& c : v) {
            switch (bits(random) % 8) {
                case 0: c = specials[bits(random) % std::size(specials)]; break;
                case 1: {
                    const uint32_t pattern = bits(random);
                    std::memcpy(&c, &pattern, sizeof c);
                    break;
                }
                default: c = scene(random); break;
            }
        }
        out[i] = Float3{v[0], v[1], v[2]};
    }
    return out;
}

// Skips the calling test unless the processor runs the wide forms.
#define SKIP_WITHOUT_WIDE_PATHS() \
    if (!use_wide_paths()) GTEST_SKIP() << "this processor has no AVX2 and FMA: only the portable forms run here"

Rotation some_rotation(int which) {
    const double angles[][3] = {{3.141592653589793, 3.141592653589793, 0.0}, {0.3, -2.1, 0.0}, {1.25, 0.5, 0.7}};
    return rotation_for(angles[which][0], angles[which][1], angles[which][2]);
}

// Bit for bit, so signed zeros count too; a NaN matches any NaN. (Which NaN
// an operation on NaNs gives depends on the order in which the instruction
// takes its operands, which the compiler chooses, also in the portable loop;
// no pixel depends on it, since every use of a value treats all NaNs alike.)
bool same_bits(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same_bits(const std::vector<Float3>& a, const std::vector<Float3>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(same_bits(a[i].x, b[i].x) && same_bits(a[i].y, b[i].y) && same_bits(a[i].z, b[i].z))
            << what << " differs at vertex " << i << ": " << a[i].x << " " << a[i].y << " " << a[i].z << " against "
            << b[i].x << " " << b[i].y << " " << b[i].z;
}

TEST(WidePaths, RotationAndProjectionMatchThePortableLoop) {
    SKIP_WITHOUT_WIDE_PATHS();
    const std::vector<Float3> source = awkward_vectors(10007, 1);
    for (int which = 0; which < 3; ++which) {
        for (auto [width, height] : {std::pair{320, 256}, std::pair{97, 61}, std::pair{4096, 4096}}) {
            const Projection frame = projection_for(width, height);
            std::vector<Float3> fast(source.size()), portable(source.size());
            wide::rotate_project_range(some_rotation(which), frame, source.data(), fast.data(), 0,
                                       static_cast<int32_t>(source.size()));
            rotate_project_range_portable(some_rotation(which), frame, source.data(), portable.data(), 0,
                                          static_cast<int32_t>(source.size()));
            expect_same_bits(fast, portable, "projected point");
        }
    }
}

TEST(WidePaths, RangesStartAnywhere) {
    SKIP_WITHOUT_WIDE_PATHS();
    const std::vector<Float3> source = awkward_vectors(100, 2);
    const Projection frame = projection_for(320, 256);
    std::vector<Float3> fast(source.size()), portable(source.size());
    // A range that begins and ends off the multiples of eight.
    wide::rotate_project_range(some_rotation(1), frame, source.data(), fast.data(), 3, 77);
    rotate_project_range_portable(some_rotation(1), frame, source.data(), portable.data(), 3, 77);
    expect_same_bits(std::vector<Float3>(fast.begin() + 3, fast.begin() + 77),
                     std::vector<Float3>(portable.begin() + 3, portable.begin() + 77), "projected point");
}

TEST(WidePaths, NormalRotationMatchesThePortableLoop) {
    SKIP_WITHOUT_WIDE_PATHS();
    const std::vector<Float3> source = awkward_vectors(4099, 3);
    for (int which = 0; which < 3; ++which) {
        std::vector<Float3> fast(source.size()), portable(source.size());
        wide::rotate_normal_range(some_rotation(which), source.data(), fast.data(), 0,
                                  static_cast<int32_t>(source.size()));
        rotate_normal_range_portable(some_rotation(which), source.data(), portable.data(), 0,
                                     static_cast<int32_t>(source.size()));
        expect_same_bits(fast, portable, "rotated normal");
    }
}

TEST(WidePaths, VertexIntensitiesMatchThePortableLoop) {
    SKIP_WITHOUT_WIDE_PATHS();
    const std::vector<Float3> normals = awkward_vectors(5003, 4);
    const Float3 lights[] = {{-1.0f, -1.0f, 3.0f}, {1.0f, 1.0f, -3.0f}, {0.0f, 0.0f, 0.0f}, {1e20f, -3.0f, 0.5f}};
    for (const Float3& light : lights) {
        std::vector<float> fast(normals.size()), portable(normals.size());
        vertex_intensities_wide(light, normals.data(), fast.data(), 0, static_cast<int32_t>(normals.size()));
        vertex_intensities_portable(light, normals.data(), portable.data(), 0, static_cast<int32_t>(normals.size()));
        for (std::size_t i = 0; i < normals.size(); ++i)
            ASSERT_TRUE(same_bits(fast[i], portable[i])) << "intensity of normal " << i;
    }
}

// Bytes of every value, runs of 0 and 255, and counts that leave tails of
// every length after the 32-byte steps.
TEST(WidePaths, FadeAndBlurLoopsMatchThePortableLoops) {
    SKIP_WITHOUT_WIDE_PATHS();
    std::mt19937 random(11);
    for (int32_t width : {1, 33, 320, 1920}) {
        std::vector<uint8_t> source(static_cast<std::size_t>(width) * 2 + 1000 + 2);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = (i / 37) % 3 == 0 ? static_cast<uint8_t>(random()) : (i / 37) % 3 == 1 ? 255 : 0;
        const uint8_t* centre = source.data() + width + 1;
        for (int64_t count : {0, 1, 31, 32, 33, 95, 999}) {
            std::vector<uint8_t> wide(1000, 7), portable(1000, 7);
            fade_bytes_wide(centre, wide.data(), count);
            fade_bytes_portable(centre, portable.data(), count);
            ASSERT_EQ(wide, portable) << "fade of " << count << " bytes";
            blur_bytes_wide(centre, wide.data(), count, width);
            blur_bytes_portable(centre, portable.data(), count, width);
            ASSERT_EQ(wide, portable) << "blur of " << count << " bytes in rows of " << width;
        }
    }
}

// The widest blur takes its steps from the first 64-byte boundary of its
// source, so it runs from every offset within a cache line, on rows shorter
// and longer than a step and counts around its steps.
TEST(WidePaths, WidestBlurMatchesThePortableLoopFromAnyOffset) {
    if (!use_widest_paths()) GTEST_SKIP() << "this processor has no AVX-512 byte instructions";
    std::mt19937 random(12);
    for (int32_t width : {1, 63, 64, 65, 1920}) {
        std::vector<uint8_t> source(static_cast<std::size_t>(width) * 2 + 1100 + 64 + 128);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = (i / 41) % 3 == 0 ? static_cast<uint8_t>(random()) : (i / 41) % 3 == 1 ? 255 : 0;
        const uintptr_t base = reinterpret_cast<uintptr_t>(source.data()) + width + 1;
        const uint8_t* line = source.data() + width + 1 + (64 - base % 64);
        for (int offset = 0; offset < 64; ++offset) {
            for (int64_t count : {0, 1, 63, 64, 65, 127, 128, 129, 191, 200, 1100}) {
                std::vector<uint8_t> widest(1100, 7), portable(1100, 7);
                blur_bytes_widest(line + offset, widest.data(), count, width);
                blur_bytes_portable(line + offset, portable.data(), count, width);
                ASSERT_EQ(widest, portable) << "blur of " << count << " bytes in rows of " << width << " from offset "
                                            << offset;
            }
        }
    }
}

// Each form reads only the bytes the blur is made of, from the up neighbour
// of the first pixel to the down neighbour of the last: a frame's rising blur
// reads its last row, up to the buffer's last byte. The source lies against
// an unreadable page, at its end and then at its start.
TEST(WidePaths, BlurFormsReadNothingAroundTheirNeighbours) {
    const long page = sysconf(_SC_PAGESIZE);
    void* mapped = mmap(nullptr, static_cast<std::size_t>(page) * 4, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    uint8_t* const first_page = static_cast<uint8_t*>(mapped) + page;
    ASSERT_EQ(mprotect(mapped, static_cast<std::size_t>(page), PROT_NONE), 0);
    ASSERT_EQ(mprotect(first_page + 2 * page, static_cast<std::size_t>(page), PROT_NONE), 0);
    std::mt19937 random(13);
    for (int64_t i = 0; i < 2 * page; ++i) first_page[i] = static_cast<uint8_t>(random());
    using BlurForm = void (*)(const uint8_t*, uint8_t*, int64_t, int32_t);
    std::vector<BlurForm> forms = {blur_bytes_portable};
    if (use_wide_paths()) forms.push_back(blur_bytes_wide);
    if (use_widest_paths()) forms.push_back(blur_bytes_widest);
    for (int32_t width : {1, 2, 65, 320}) {
        for (int64_t count : {1, 63, 64, 100, 129, 1000}) {
            // The bytes read: from centre - width (or centre - 1) to centre + count - 1 + width.
            const int64_t before = width, after = width;
            const uint8_t* at_end = first_page + 2 * page - after - (count - 1) - 1;
            const uint8_t* at_start = first_page + before;
            for (const uint8_t* centre : {at_end, at_start}) {
                std::vector<uint8_t> expected(static_cast<std::size_t>(count)), out(expected.size());
                blur_bytes_portable(centre, expected.data(), count, width);
                for (BlurForm form : forms) {
                    std::fill(out.begin(), out.end(), 7);
                    form(centre, out.data(), count, width);
                    ASSERT_EQ(out, expected) << count << " bytes in rows of " << width;
                }
            }
        }
    }
    munmap(mapped, static_cast<std::size_t>(page) * 4);
}
#else
TEST(WidePaths, WideFormsAgainstPortable) {
    GTEST_SKIP() << "built without the wide forms (OMBIX_PORTABLE, or not x86): only the portable forms run";
}
#endif

// The backgrounds written out the plain way, one pixel at a time.
uint8_t faded(uint8_t p) {
    const int v = p - (p >> 4) - 1;
    return static_cast<uint8_t>(v > 0 ? v : 0);
}
uint8_t blurred(const uint8_t* s, int64_t k, int64_t width) {
    const int sum = s[k - 1] + s[k + 1] + s[k - width] + s[k + width];
    const int v = (sum >> 2) - (sum >> 6) - 1;
    return static_cast<uint8_t>(v > 0 ? v : 0);
}

struct Frame {
    int32_t width, height;
    std::vector<uint8_t> current, previous;
    std::vector<uint16_t> depth;
    RenderTarget target;
    Frame(int32_t w, int32_t h, uint32_t seed)
        : width(w), height(h), current(static_cast<std::size_t>(w) * h), previous(current.size()), depth(current.size()) {
        std::mt19937 random(seed);
        for (uint8_t& p : previous) p = static_cast<uint8_t>(random());
        // Runs of the extreme values, where the sums and the clamping are tested hardest.
        for (std::size_t i = 0; i < previous.size() / 3; ++i) previous[i] = (i / 97) % 2 ? 255 : 0;
        for (uint8_t& p : current) p = static_cast<uint8_t>(random());
        for (uint16_t& z : depth) z = static_cast<uint16_t>(random());
        target = RenderTarget{w, h, current.data(), previous.data(), depth.data()};
    }
    std::vector<uint8_t> expected(int32_t background) const {
        std::vector<uint8_t> out = current;
        const int64_t w = width;
        const uint8_t* s = previous.data();
        switch (background) {
            case 1:
                for (int64_t k = 0; k < (height - 1) * w; ++k) out[k] = faded(s[k]);
                break;
            case 2:
                for (int64_t r = 2; r <= height - 3; ++r)
                    for (int64_t x = 0; x < w; ++x) out[r * w + x] = blurred(s, r * w + x, w);
                break;
            case 3:
                for (int64_t d = 1; d <= height - 4; ++d)
                    for (int64_t x = 0; x < w; ++x) out[d * w + x] = blurred(s, (d + 2) * w + x, w);
                break;
            default:
                for (int64_t k = 0; k < (w * height) / 16 * 16; ++k) out[k] = 0;
                break;
        }
        return out;
    }
};

TEST(WidePaths, BackgroundsMatchThePlainFormulaInAnyBands) {
    for (auto [width, height] : {std::pair{97, 61}, std::pair{1920, 37}, std::pair{16, 16}, std::pair{333, 5}}) {
        for (int32_t background = 0; background < background_count; ++background) {
            Frame whole(width, height, 7);
            const std::vector<uint8_t> expected = whole.expected(background);
            prepare_background(background, whole.target);
            ASSERT_EQ(whole.current, expected) << "background " << background << " at " << width << "x" << height;
            // The same in bands of uneven heights, in any order.
            for (int32_t bands : {2, 3, 7, 64}) {
                Frame banded(width, height, 7);
                for (int32_t b = bands - 1; b >= 0; --b)
                    prepare_background(background, banded.target,
                                       RowBand{band_start(height, b, bands), band_start(height, b + 1, bands)});
                ASSERT_EQ(banded.current, expected) << "background " << background << " in " << bands << " bands";
            }
        }
    }
}

TEST(WidePaths, DepthClearInBandsLeavesTheSameTail) {
    for (auto [width, height] : {std::pair{97, 61}, std::pair{13, 17}}) {
        Frame whole(width, height, 9), banded(width, height, 9);
        clear_zbuf(whole.target);
        for (int32_t b = 0; b < 5; ++b)
            clear_zbuf(banded.target, RowBand{band_start(height, b, 5), band_start(height, b + 1, 5)});
        EXPECT_EQ(whole.depth, banded.depth);
        // Whole 16-byte blocks only: the last (2 w h) mod 16 bytes keep their values.
        const std::size_t cleared = static_cast<std::size_t>(width) * height * 2 / 16 * 16 / 2;
        for (std::size_t i = 0; i < cleared; ++i) ASSERT_EQ(whole.depth[i], 0) << i;
        Frame untouched(width, height, 9);
        for (std::size_t i = cleared; i < whole.depth.size(); ++i) EXPECT_EQ(whole.depth[i], untouched.depth[i]);
    }
}

}  // namespace
