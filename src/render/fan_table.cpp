/*
 * Flattens the polygon stream into fan triangles in two walks that must skip the same records: the
 * first counts triangles to size the arrays, the second fills them.
 */
#include "render/fan_table.h"

#include <cstdlib>

#include "scene/scene.h"

bool FanTable::build(const SceneData& scene) {
    release();
    const uint16_t* const words = scene.lwopolys;
    const int64_t word_count = scene.polygon_word_count();
    int64_t triangles = 0;
    // A record takes n + 2 words: the count, n corners and one more that is not read here. A
    // polygon of 5 corners adds 3 triangles; one under 3 adds none.
    for (int64_t k = 0; k < word_count; k += words[k] + 2)
        if (words[k] >= 3) triangles += words[k] - 2;
    // 9 triangles take 16 places.
    const int64_t padded = (triangles + group - 1) / group * group;
    // Zeroed: the places past the last triangle name vertex 0 and continue
    // nothing.
    corners_.reset(zeroed_array<uint16_t>(3 * padded));
    polygons_.reset(zeroed_array<uint32_t>(padded));
    continues_.reset(zeroed_array<uint8_t>(padded / group));
    if (!corners_ || !polygons_ || !continues_) {
        // Drops whichever arrays were obtained, so built() is false.
        release();
        return false;
    }
    uint16_t* const first = corners_.get();
    uint16_t* const second = first + padded;
    uint16_t* const third = second + padded;
    int64_t t = 0;
    for (int64_t k = 0; k < word_count; k += words[k] + 2) {
        const int64_t n = words[k];
        if (n < 3) continue;
        const uint16_t* const index = words + k + 1;
        for (int64_t i = 1; i < n - 1; ++i, ++t) {
            first[t] = index[0];
            second[t] = index[i];
            third[t] = index[i + 1];
            polygons_.get()[t] = static_cast<uint32_t>(k + 1);
            // Triangle 10, if not its polygon's first, sets bit 2 of byte 1.
            if (i > 1) continues_.get()[t / group] |= static_cast<uint8_t>(1u << (t % group));
        }
    }
    count_ = triangles;
    padded_ = padded;
    return true;
}

void FanTable::release() {
    corners_.reset();
    polygons_.reset();
    continues_.reset();
    count_ = 0;
    padded_ = 0;
}
