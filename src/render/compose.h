// Composition of one frame per style over its background, and the table of
// styles that the frame loop, the input commands and ombix-render share.
#pragma once
#include <cstdint>

struct RenderContext;

using StyleHandler = void (*)(RenderContext& frame);

struct RenderStyle {
    int32_t number;           // obj style
    const char* name;         // as options and help texts name it
    const char* status_text;  // announced when the style is chosen
    StyleHandler compose;
};

constexpr int32_t style_count = 7;
// Indexed by number: 0 dot effect, 1 envmap, 2 texturemap, 3 lightsourced,
// 4 fake (gouraud) phong, 5 Z-light, 6 dots.
extern const RenderStyle render_styles[style_count];
// nullptr for any other number (an edited vars file).
const RenderStyle* find_style(int32_t number);

// The style the right button cycles from after the last one; the dot effect
// (style 0) is reached by its own key.
constexpr int32_t first_cycled_style = 1;

// Composes one frame into chunkybuf1 in the style of vars.obj_style; a style
// outside the table draws nothing, so chunkybuf1 keeps what it held.
void render_frame(RenderContext& frame);
