// The wide forms of the per-vertex rotation loops, in builds with OMBIX_WIDE:
// AVX2 + FMA (rotate_wide.cpp) or WebAssembly SIMD (rotate_wide_wasm.cpp);
// rotate.cpp calls them when use_wide_paths(). Each computes exactly what the
// portable loop computes, operation for operation.
#pragma once
#include <cstdint>

#include "scene/rotate.h"

namespace wide {

void rotate_project_range(const Rotation& rotation, const Projection& frame, const Float3* source,
                          Float3* destination, int32_t begin, int32_t end);
void rotate_normal_range(const Rotation& rotation, const Float3* source, Float3* destination, int32_t begin,
                         int32_t end);

}  // namespace wide
