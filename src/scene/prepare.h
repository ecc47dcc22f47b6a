// Object preparation: centring, scaling, vertex normals.
#pragma once
#include "core/types.h"

void prepare_object();
Float3 face_normal(const Float3& p0, const Float3& p1, const Float3& p2);
void set_length(Float3& vector, double length);
