// The boundary between the viewer and its renderer: everything one frame is
// composed from, and where it goes. The viewer owns all of it; a frame reads
// the settings, the view and the tables, and writes the frame buffers, the
// per-vertex arrays of the scene and the turned light.
#pragma once
#include <cstdint>

#include "base/vars.h"
#include "render/band_pool.h"
#include "render/dots.h"
#include "render/target.h"
#include "scene/rotate.h"
#include "scene/scene.h"

class BandOrder;
class DotList;
class FanTable;
class FrameCopy;
class TriangleList;

// How the polygon passes treat facing: both sides drawn, or the back faces
// instead of the front ones.
struct PassFlags {
    int32_t doubleside = 0;
    int32_t flipped = 0;
};

struct RenderContext {
    const ViewerVars& vars;   // style, background, vertex dots and their luminance
    SceneData& scene;
    const ViewAngles& view;
    LightState& light;
    const PassFlags& flags;
    const uint8_t* texture;   // envmapsize bytes
    const DotTables& dots;
    RenderTarget& target;
    // Where the frame's bands are drawn, and whether it is to be abandoned;
    // none: one band, on the calling thread.
    BandPool* bands = nullptr;
    // The scene's fan triangles, listed for each frame that is drawn in
    // bands; none: each band walks the polygon stream.
    TriangleList* triangles = nullptr;
    // Room for the frame's dots placed once and binned for its bands; none:
    // each band places every dot.
    DotList* dot_list = nullptr;
    // The order in which the drawing bands of a frame drawn from the list
    // are taken, from the frame before; none: top to bottom.
    BandOrder* band_order = nullptr;
    // The frame before this one, copied out (to the screen) by the frame's
    // threads as they run out of bands to draw; none: nothing is copied.
    FrameCopy* previous_frame_copy = nullptr;
    // The scene's fan triangles, worked out when it was installed, which the
    // passes read in place of the polygon stream; none: they walk the stream.
    const FanTable* fans = nullptr;
};
