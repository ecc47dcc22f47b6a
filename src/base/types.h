// Small value types shared by every subsystem.
#pragma once
#include <cstdint>

// Three single-precision floats: points, normals and light vectors.
struct Float3 {
    float x;
    float y;
    float z;
};
