#include "render/compose.h"

#include "render/background.h"
#include "render/context.h"
#include "render/passes.h"

namespace {

void background(RenderContext& frame) { prepare_background(frame.vars.clear_style, frame.target); }

void vertex_dots_if_on(RenderContext& frame) {
    if (frame.vars.dots) draw_vertex_dots(frame);
}

void project(RenderContext& frame) {
    rotate_project_points(frame.view, frame.scene, frame.target.width, frame.target.height);
}

void style_effect(RenderContext& frame) {
    background(frame);
    draw_dot_effect(frame);
}

void style_envmap(RenderContext& frame) {
    background(frame);
    clear_zbuf(frame.target);
    project(frame);
    rotate_normals(frame.view, frame.scene);
    draw_envmap(frame);
    vertex_dots_if_on(frame);
}

void style_texturemap(RenderContext& frame) {
    background(frame);
    clear_zbuf(frame.target);
    project(frame);
    draw_texturemap(frame);
    vertex_dots_if_on(frame);
}

// In light-rotating mode the mouse turns the light: the object stays as it
// was last projected.
void style_lightsourced(RenderContext& frame) {
    background(frame);
    clear_zbuf(frame.target);
    if (frame.light.light_rotating) {
        rotate_light(frame.view, frame.light);
    } else {
        project(frame);
    }
    draw_lightsourced(frame);
    vertex_dots_if_on(frame);
}

void style_fake_phong(RenderContext& frame) {
    background(frame);
    clear_zbuf(frame.target);
    if (frame.light.light_rotating) {
        rotate_light(frame.view, frame.light);
    } else {
        project(frame);
        rotate_normals(frame.view, frame.scene);
    }
    // Every vertex's intensity up front: each depends on its own normal and the
    // light alone, so the pass finds the values its cache would compute at
    // first use (vertices no drawn polygon uses are never read).
    vertex_intensities(frame.light.light_rot, frame.scene.lwonormals3, frame.scene.lwofis, 0,
                       frame.scene.vertex_count());
    draw_phong(frame);
    vertex_dots_if_on(frame);
}

void style_zlight(RenderContext& frame) {
    background(frame);
    clear_zbuf(frame.target);
    project(frame);
    draw_zlight(frame);
    vertex_dots_if_on(frame);
}

void style_dots(RenderContext& frame) {
    background(frame);
    project(frame);
    draw_vertex_dots(frame);
}

}  // namespace

const RenderStyle render_styles[style_count] = {
    {0, "dot effect", "mode: effekt bazmeg :)", style_effect},
    {1, "envmap", "mode: envmap", style_envmap},
    {2, "texturemap", "mode: texturemap", style_texturemap},
    {3, "lightsourced", "mode: lightsourced", style_lightsourced},
    {4, "fake (gouraud) phong", "mode: fake (gouraud) phong", style_fake_phong},
    {5, "Z-light", "mode: Z-light", style_zlight},
    {6, "dots", "mode: dots", style_dots},
};

const RenderStyle* find_style(int32_t number) {
    if (number < 0 || number >= style_count) return nullptr;
    return &render_styles[number];
}

void render_frame(RenderContext& frame) {
    if (const RenderStyle* style = find_style(frame.vars.obj_style)) style->compose(frame);
}
