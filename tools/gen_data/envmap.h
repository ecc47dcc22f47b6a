// The default environment map: a polished-metal reflection of a sky with a
// soft horizon and a bright light.
#pragma once
#include <cstdint>
#include <vector>

namespace gen {

// 256 rows of 256 luminances, the first row first. The viewer looks a texel up
// at (u, v) = the x and y of the rotated vertex normal (within -123 .. 123,
// rows growing down the screen); those normals point into the object, so the
// texel at (u, v) is seen where the surface faces the screen direction
// (-u, -v): the sky sits in the lower half of the image and the light's
// highlight to its lower right, so that objects are lit from above left.
std::vector<uint8_t> envmap();

}  // namespace gen
