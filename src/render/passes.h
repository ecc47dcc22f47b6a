// The polygon passes of the shaded styles and their lighting.
#pragma once
#include <cstdint>
#include "core/types.h"

struct PassFlags {
    int32_t doubleside;
    int32_t flipped;
};

extern PassFlags pass_flags;

void render_subsystem_reset();

void draw_envmap();
void draw_texturemap();
void draw_lightsourced();
void draw_phong();
void draw_zlight();

float face_intensity(const Float3& p, const Float3& q, const Float3& r);
float vertex_intensity(const Float3& n);
