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
#include <tuple>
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

// A rotation about one axis by a tiny angle, and a vertex, for which one
// sum of the loops, rounded from double precision, is not the fused result:
// the double sum lies exactly half-way between two floats, which the exact
// sum does not; with offset 1 near 1 (a normal float), with offset 0x1p-127
// below the normal range, where floats lie further apart. About z (a
// rotation that is not upright) the sum is x1 = -y * sz + x * cz; about x
// (upright, as the viewer's) it is y2 = z * sx + y1 * cx. The products with
// a cosine of 1 are exact, and the other turns leave that sum as it is: it
// is the rotated normal's x or y. Found by search over the angle and the odd
// multiple of half a float step that the sum is to hit.
struct DoubtfulCase {
    Rotation rotation;
    Float3 vertex;
};

std::vector<DoubtfulCase> doubtful_cases(bool about_z, float offset, double half_step, int wanted) {
    std::vector<DoubtfulCase> found;
    for (int j = 0; j < 200000 && static_cast<int>(found.size()) < wanted; ++j) {
        const double angle = 1e-7 * (1.0 + j * 1e-5);
        const Rotation rotation = about_z ? rotation_for(0.0, 0.0, angle) : rotation_for(angle, 0.0, 0.0);
        const int axis = about_z ? 2 : 0;
        const float sine = rotation.sines[axis];
        if (rotation.cosines[axis] != 1.0f) continue;
        for (int k = 1; k <= 3; ++k) {
            const float a = static_cast<float>((2 * k + 1) * half_step / sine);
            const float rounded = static_cast<float>(static_cast<double>(a) * sine + offset);
            if (rounded == std::fma(a, sine, offset)) continue;
            found.push_back({rotation, about_z ? Float3{offset, -a, 0.75f} : Float3{0.75f, offset, a}});
        }
    }
    return found;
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
            // Every other seed keeps the angle about z as it is: 0 in the
            // first two, the viewer's case (no turn about z).
            const Rotation rotation = rotation_for(a[0], a[1], a[2] + (seed % 2 ? seed * 0.01 : 0.0));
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
    // Each doubtful vertex among ordinary ones, at every place of a group of
    // four.
    int doubtful = 0;
    const std::tuple<bool, float, double> searches[] = {
        {true, 1.0f, 0x1p-24}, {true, 0x1p-127f, 0x1p-150}, {false, 1.0f, 0x1p-24}, {false, 0x1p-127f, 0x1p-150}};
    for (const auto& [about_z, offset, half_step] : searches) {
        const std::vector<DoubtfulCase> cases = doubtful_cases(about_z, offset, half_step, 8);
        if (cases.size() < 8) {
            std::printf("found only %zu doubtful sums near %g\n", cases.size(), offset);
            ++differences;
        }
        for (std::size_t c = 0; c < cases.size(); ++c, ++doubtful) {
            std::vector<Float3> source = awkward_vectors(8, static_cast<uint32_t>(c));
            source[c % 4 + 2] = cases[c].vertex;
            const Projection frame = projection_for(320, 256);
            std::vector<Float3> wide(source.size()), portable(source.size());
            wide::rotate_project_range(cases[c].rotation, frame, source.data(), wide.data(), 0, 8);
            rotate_project_range_portable(cases[c].rotation, frame, source.data(), portable.data(), 0, 8);
            std::vector<Float3> wide_normals(source.size()), portable_normals(source.size());
            wide::rotate_normal_range(cases[c].rotation, source.data(), wide_normals.data(), 0, 8);
            rotate_normal_range_portable(cases[c].rotation, source.data(), portable_normals.data(), 0, 8);
            for (int32_t i = 0; i < 8; ++i, compared += 2) {
                if (!same_bits(wide[i], portable[i])) report("projected point (doubtful sum)", i, c);
                if (!same_bits(wide_normals[i], portable_normals[i])) report("rotated normal (doubtful sum)", i, c);
            }
        }
    }
    std::printf("wide against portable loops: %d of %ld values differ (%d vertices with doubtful sums)\n",
                differences, compared, doubtful);
    return differences == 0 ? 0 : 1;
}
