// View and light state, every rotation and the projection.
#pragma once
#include <cstdint>
#include "core/types.h"

struct ViewAngles {
    int32_t mouse_x;
    int32_t mouse_y;
    double auto_angle;
    float sines[3];    // sin ax, sin ay, sin az
    float cosines[3];  // cos ax, cos ay, cos az
};

struct LightState {
    Float3 light;
    Float3 light_rot;
    int32_t light_rotating;
};

extern ViewAngles view_angles;
extern LightState light_state;

void rotate_subsystem_reset();

void set_angles(double ax, double ay, double az);
void rotate_vec(const Float3& source, Float3& destination);
void rotate_vec_d(const double source[3], double destination[3]);

// Object angles (ax, ay, az) from the mouse sums and the automatic rotation.
void object_angles(double out[3]);
void light_angles(double out[3]);

void rotate_project_points();
void rotate_normals();
void rotate_light();
void flip_light();
void reset_fis();

// Projection of one rotated point into a frame of the given size.
Float3 project_point(const Float3& rotated, int32_t width, int32_t height);
