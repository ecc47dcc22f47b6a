// The page's wide per-vertex loops (WebAssembly SIMD) give bit for bit the
// values of its portable loops, on ordinary values and on the awkward ones
// (signed zeros, values below the normal range, huge values, infinities,
// NaN), with every range of vertices left over after the groups of four.
// Built with Emscripten and run in node by wide_paths.sh; the exit code
// says whether every value matched.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "render/passes.h"
#include "scene/rotate.h"
#include "scene/rotate_wide.h"

namespace {

std::vector<Float3> awkward_vectors(std::size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> scene(-123.0f, 123.0f);
    std::uniform_int_distribution<uint32_t> bits;
    const float specials[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 3e-39f, 1e-20f, 1e30f, -1e30f, 3e38f,
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), -250.0f, 249.9995f, 2147483.5f};
    std::vector<Float3> out(count);
    for (Float3& vertex : out) {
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
        vertex = Float3{v[0], v[1], v[2]};
    }
    return out;
}

// A NaN matches any NaN (which one an operation gives is not specified).
bool same_bits(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(const Float3& a, const Float3& b) {
    return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

int differences = 0;
void report(const char* what, std::size_t index, uint32_t seed) {
    if (differences++ < 10) std::printf("%s differs at vertex %zu (seed %u)\n", what, index, seed);
}

}  // namespace

int main() {
    const double angles[][3] = {{3.141592653589793, 3.141592653589793, 0.0}, {0.3, -2.1, 0.0}, {1.25, 0.5, 0.7}};
    const Float3 lights[] = {{-1.0f, -1.0f, 3.0f}, {1.0f, 1.0f, -3.0f}, {0.0f, 0.0f, 0.0f}, {1e20f, -3.0f, 0.5f}};
    long compared = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const std::vector<Float3> source = awkward_vectors(10007, seed);
        const int32_t count = static_cast<int32_t>(source.size());
        // Ranges that begin and end off the groups of four as well.
        const int32_t begin = static_cast<int32_t>(seed % 4), end = count - static_cast<int32_t>(seed % 3);
        for (const auto& a : angles) {
            const Rotation rotation = rotation_for(a[0], a[1], a[2] + seed * 0.01);
            for (auto [width, height] : {std::pair{320, 256}, std::pair{97, 61}, std::pair{4096, 4096}}) {
                const Projection frame = projection_for(width, height);
                std::vector<Float3> wide(source.size()), portable(source.size());
                wide::rotate_project_range(rotation, frame, source.data(), wide.data(), begin, end);
                rotate_project_range_portable(rotation, frame, source.data(), portable.data(), begin, end);
                for (int32_t i = begin; i < end; ++i, ++compared)
                    if (!same_bits(wide[i], portable[i])) report("projected point", i, seed);
            }
            std::vector<Float3> wide(source.size()), portable(source.size());
            wide::rotate_normal_range(rotation, source.data(), wide.data(), begin, end);
            rotate_normal_range_portable(rotation, source.data(), portable.data(), begin, end);
            for (int32_t i = begin; i < end; ++i, ++compared)
                if (!same_bits(wide[i], portable[i])) report("rotated normal", i, seed);
        }
        for (const Float3& light : lights) {
            std::vector<float> wide(source.size()), portable(source.size());
            vertex_intensities_wide(light, source.data(), wide.data(), begin, end);
            vertex_intensities_portable(light, source.data(), portable.data(), begin, end);
            for (int32_t i = begin; i < end; ++i, ++compared)
                if (!same_bits(wide[i], portable[i])) report("vertex intensity", i, seed);
        }
    }
    std::printf("wide against portable loops: %d of %ld values differ\n", differences, compared);
    return differences == 0 ? 0 : 1;
}
