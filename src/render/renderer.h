// The renderer and the state it owns: the object as it is drawn, the view and
// the light, the pass flags, the dot tables and their sprite, the texture, the
// frame buffers it draws into, and the threads and the triangle list that a
// frame's bands share. The settings it draws by are the caller's.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/failure.h"
#include "base/owned.h"
#include "base/vars.h"
#include "render/band_order.h"
#include "render/band_pool.h"
#include "render/context.h"
#include "render/dot_list.h"
#include "render/dots.h"
#include "render/fan_table.h"
#include "render/target.h"
#include "render/triangle_list.h"
#include "scene/rotate.h"
#include "scene/scene.h"

// The texture and where it came from.
struct Texture {
    Allocation<uint8_t> envmapbuf;  // envmapsize bytes
    std::string path_in_use;        // the file it was last read from, as opened
    std::string last_chosen;        // the file name last chosen with the requester
};

struct Renderer {
    explicit Renderer(const ViewerVars& settings) : vars(settings) {}
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Style, background, vertex dots and their luminance; the frame size
    // before the display opens.
    const ViewerVars& vars;
    SceneData scene;
    ViewAngles view;
    LightState light;
    PassFlags pass_flags;
    DotTables dots{};
    Allocation<uint8_t> dot_sprite;  // dots.dot_sprite points into it
    Texture texture;
    // The display's frame buffers, named here while it is open; empty while
    // it is closed.
    RenderTarget target;
    // The threads that draw a frame's bands, started once before the first
    // frame (none until then: one band on the calling thread), and the list
    // of the scene's triangles they share, made when a scene is installed,
    // and the room for a frame's dots, made with the dots and with each
    // scene; the order in which the bands are taken, busiest first.
    BandPool bands;
    TriangleList triangles;
    DotList dot_list;
    BandOrder band_order;
    // The scene's fan triangles in stream order, made when a scene is
    // installed where the passes read them (without the memory for them the
    // passes walk the polygon stream, which draws the same).
    FanTable fans;

    // The dot sprite buffer, then the sine table, the effect's curve and the
    // sprite drawn into it, and the room for a frame's dots.
    Status make_dots();
    void release_dots();

    // Takes a loaded object with its work arrays as the one drawn: prepares
    // it, lists its triangles for the bands (without the memory for them the
    // passes walk the polygon stream, which draws the same), makes room for
    // its vertex dots, and makes its
    // first projection at the frame size, the target's once the display is
    // open, the settings' before. loaded gets the object it replaces.
    void install(SceneData& loaded);

    // Composes one frame into target.chunkybuf1 in the style of the settings,
    // and has its threads make previous_frame's copy (the frame before, to
    // the screen) beside it, whole once render returns. False when the band
    // pool's poll stopped the frame half drawn.
    bool render(FrameCopy* previous_frame = nullptr);

    // What a frame is composed from, as the passes see it.
    RenderContext context(FrameCopy* previous_frame = nullptr) {
        return RenderContext{vars,   scene,      view,       light,        pass_flags,  texture.envmapbuf.get(),
                             dots,   target,     &bands,     &triangles,   &dot_list,   &band_order,
                             previous_frame, fans.built() ? &fans : nullptr};
    }

private:
    // Room in dot_list for the effect's dots or a dot at every vertex of the
    // scene, whichever is more (without it the bands place every dot
    // themselves, which draws the same).
    void reserve_dot_list();
};
