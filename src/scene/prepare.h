// Object preparation: centring, scaling, vertex normals.
#pragma once
#include "base/types.h"

struct SceneData;

// Centres the object on the origin, scales it to radius 110 with x reversed,
// copies it into lwopoints2 and derives the vertex normals (lwonormals2).
void prepare_object(SceneData& scene);
Float3 face_normal(const Float3& p0, const Float3& p1, const Float3& p2);
void set_length(Float3& vector, double length);

// Scales a summed vertex normal to length 123 as set_length does, and gives a
// direction to sums that have none: the zero vector becomes the normal of a
// vertex in no polygon, (1, 1, 1) at length 123; a sum too small for its
// squares in single precision is measured in double. Never NaN or infinity.
void normalise_vertex_normal(Float3& sum);
