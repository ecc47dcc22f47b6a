// Composition of one frame per style over its background.
#pragma once
#include <cstdint>

using StyleHandler = void (*)();
extern const StyleHandler style_handlers[7];

void style_effect();
void style_envmap();
void style_texturemap();
void style_lightsourced();
void style_fake_phong();
void style_zlight();
void style_dots();

void clear_background();
void clear_zbuf();
void clear_blocks(void* buffer, int32_t length);
void fade_frame(const uint8_t* source, uint8_t* destination);
void blur_frame(const uint8_t* source, uint8_t* destination);
