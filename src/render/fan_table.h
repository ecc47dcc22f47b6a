// The fan triangles of the scene's polygon stream, in stream order, worked
// out once per object. The stream does not change from frame to frame, only
// the points do: a pass that walks every triangle reads each one's corners
// from here, in groups of eight, instead of finding where each polygon's
// record begins by reading the count of the one before.
#pragma once
#include <cstdint>

#include "base/cpu_features.h"
#include "base/owned.h"

struct SceneData;

class FanTable {
public:
    // Triangles are read eight at a time; the places past the last one, up
    // to a whole group, repeat vertex 0 and are never drawn.
    static constexpr int32_t group = 8;

    // Whether the passes read a table here: only their wide forms do, which
    // face a group at a time in their lanes.
    static bool read_by_passes() {
#if OMBIX_X86_WIDE
        return use_wide_paths();
#else
        return OMBIX_WASM_WIDE != 0;
#endif
    }

    // The fan (P1, P2, P3), (P1, P3, P4), ... of every polygon of three
    // corners or more. False when memory runs out: the passes then walk the
    // stream themselves, which draws the same.
    bool build(const SceneData& scene);
    void release();
    bool built() const { return corners_ != nullptr; }
    int64_t count() const { return count_; }

    // Corner k (0 .. 2) of every triangle: vertex numbers, count() rounded up
    // to a whole group of them.
    const uint16_t* corner(int k) const { return corners_.get() + k * padded_; }
    // Where each triangle's polygon has its first corner in the stream (the
    // word after its count).
    const uint32_t* polygon() const { return polygons_.get(); }
    // For each group, bit r set where triangle group * 8 + r is not the first
    // of its polygon: it is faced as its polygon's first triangle is.
    const uint8_t* continues() const { return continues_.get(); }

private:
    int64_t count_ = 0;
    int64_t padded_ = 0;
    Allocation<uint16_t> corners_;   // three runs of padded_ vertex numbers
    Allocation<uint32_t> polygons_;  // padded_ places
    Allocation<uint8_t> continues_;  // padded_ / group places
};
