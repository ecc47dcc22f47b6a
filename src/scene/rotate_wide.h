// The wide (AVX2 + FMA) forms of the per-vertex rotation loops; rotate.cpp
// calls them when cpu_has_avx2_fma(). Each computes exactly what the portable
// loop computes, operation for operation.
#pragma once
#include <cstdint>

#include "scene/rotate.h"

namespace wide {

void rotate_project_range(const Rotation& rotation, const Projection& frame, const Float3* source,
                          Float3* destination, int32_t begin, int32_t end);
void rotate_normal_range(const Rotation& rotation, const Float3* source, Float3* destination, int32_t begin,
                         int32_t end);

}  // namespace wide
