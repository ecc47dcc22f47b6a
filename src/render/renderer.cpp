/*
 * Sets up the dot tables, swaps in loaded objects and draws frames from the state they leave
 * behind. Both make_dots and install size the dot list, because its room depends on the scene's
 * vertex count. render hands this state to the passes through one context.
 */
#include "render/renderer.h"

#include <utility>

#include "render/band_copy.h"
#include "render/compose.h"
#include "scene/prepare.h"

Status Renderer::make_dots() {
    dot_sprite.reset(static_cast<uint8_t*>(std::malloc(dot_sprite_bytes)));
    if (!dot_sprite) return Status::failure("Couldn't allocate 'dot' memory\n");
    dots.dot_sprite = dot_sprite.get();
    make_sine_table(dots.sine_table);
    make_effect_curve(dots);
    make_dot_sprite(dots.dot_sprite);
    reserve_dot_list();
    return Status{};
}

void Renderer::release_dots() {
    dot_sprite.reset();
    dots.dot_sprite = nullptr;
    dot_list.release();
}

void Renderer::reserve_dot_list() {
    const int64_t vertices = scene.vertex_count();
    const int64_t wanted = vertices > effect_dot_room ? vertices : effect_dot_room;
    // Testing for inequality means a smaller scene changes the room too, while an equal size skips
    // the reserve.
    if (dot_list.room() != wanted) (void)dot_list.reserve(wanted);
}

void Renderer::install(SceneData& loaded) {
    // From here loaded holds the replaced object, so the steps below must read scene.
    std::swap(scene, loaded);
    prepare_object(scene);
    (void)triangles.build(scene);
    if (FanTable::read_by_passes()) {
        (void)fans.build(scene);
    } else {
        fans.release();
    }
    reserve_dot_list();
    const bool open = target.chunkybuf1 != nullptr;
    update_view_arrays(view, scene, open ? target.width : vars.width, open ? target.height : vars.height);
}

bool Renderer::render(FrameCopy* previous_frame) {
    bands.begin_frame();
    RenderContext frame = context(previous_frame);
    render_frame(frame);
    // What the frame's threads did not copy (an abandoned frame, a style
    // that draws nothing) is copied here.
    if (previous_frame) previous_frame->finish();
    return !bands.stopped();
}
