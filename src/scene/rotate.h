// View and light state, every rotation and the projection.
#pragma once
#include <cstdint>
#include "base/types.h"

struct SceneData;

// The mouse sums and the automatic rotation.
struct ViewAngles {
    int32_t mouse_x = 0;
    int32_t mouse_y = 0;
    double auto_angle = 0.0;
};

constexpr Float3 initial_light = {-1.0f, -1.0f, 3.0f};

struct LightState {
    Float3 light = initial_light;      // the light vector
    Float3 light_rot = initial_light;  // turned by the light angles
    int32_t light_rotating = 0;        // the mouse turns the light instead of the object
};

// The sines and cosines of three angles (about x, y and z), single precision:
// every rotation of a frame uses the same rounded values.
struct Rotation {
    float sines[3];
    float cosines[3];
};

Rotation rotation_for(double ax, double ay, double az);
// About z, then x, then y.
void rotate_vec(const Rotation& rotation, const Float3& source, Float3& destination);
// The same in double precision, from the single-precision sines and cosines.
void rotate_vec_d(const Rotation& rotation, const double source[3], double destination[3]);

// Object angles (ax, ay, az) from the mouse sums and the automatic rotation,
// and the light angles from the mouse sums.
void object_angles(const ViewAngles& view, double out[3]);
void light_angles(const ViewAngles& view, double out[3]);
Rotation object_rotation(const ViewAngles& view);

// The frame's projection: screen x and y, and the depth value, of a rotated point.
struct Projection {
    float x_scale;
    float x_centre;
    float y_scale;
    float y_centre;
};
Projection projection_for(int32_t width, int32_t height);
Float3 project(const Float3& rotated, const Projection& frame);
Float3 project_point(const Float3& rotated, int32_t width, int32_t height);

// lwopoints2 rotated by the object angles and projected into lwopoints3, for
// a frame of width x height.
void rotate_project_points(const ViewAngles& view, SceneData& scene, int32_t width, int32_t height);
// Vertices begin .. end - 1 of the same. Eight at a time where the processor
// allows, with exactly the values of the portable loop.
void rotate_project_range(const Rotation& rotation, const Projection& frame, const Float3* source,
                          Float3* destination, int32_t begin, int32_t end);
// The portable loop, one vertex at a time, whatever the processor offers.
void rotate_project_range_portable(const Rotation& rotation, const Projection& frame, const Float3* source,
                                   Float3* destination, int32_t begin, int32_t end);
// lwonormals2 rotated by the object angles into lwonormals3.
void rotate_normals(const ViewAngles& view, SceneData& scene);
void rotate_normal_range(const Rotation& rotation, const Float3* source, Float3* destination,
                         int32_t begin, int32_t end);
void rotate_normal_range_portable(const Rotation& rotation, const Float3* source, Float3* destination,
                                  int32_t begin, int32_t end);
// The view arrays of an object just prepared or replaced, for a frame of
// width x height: lwopoints3 projected and lwonormals3 rotated. The styles
// that turn the light keep the object as it was last updated and read both,
// so they must hold this object's values before the first frame.
void update_view_arrays(const ViewAngles& view, SceneData& scene, int32_t width, int32_t height);
// light turned by the light angles into light_rot.
void rotate_light(const ViewAngles& view, LightState& light);
// Both light vectors point the other way.
void flip_light(LightState& light);
// Every per-vertex intensity back to "not yet computed".
void reset_fis(SceneData& scene);
