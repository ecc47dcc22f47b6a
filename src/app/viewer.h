// The viewer's whole state: one object, made by the program's main (or by
// ombix-render's run), handed to every step.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/browse.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/libraries.h"
#include "app/status.h"
#include "base/console.h"
#include "base/vars.h"
#include "host/host.h"
#include "import/import.h"
#include "render/band_pool.h"
#include "render/context.h"
#include "render/triangle_list.h"
#include "render/dots.h"
#include "render/target.h"
#include "scene/rotate.h"
#include "scene/scene.h"

// Memory from malloc, freed with free: the viewer's buffers come from the
// allocator whose failure each has a message for.
struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename T>
using Allocation = std::unique_ptr<T, FreeMemory>;

// The texture and where it came from.
struct Texture {
    Allocation<uint8_t> envmapbuf;  // envmapsize bytes
    std::string path_in_use;        // the file it was last read from, as opened
    std::string last_chosen;        // the file name last chosen with the requester
};

struct Viewer {
    Viewer(host::Host& host_layer, Console console_stream, const char* name)
        : host(host_layer), console(console_stream), program_name(name) {}
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    host::Host& host;
    Console console;
    const char* program_name;  // before the reason lines on standard error

    ViewerVars vars = builtin_vars;
    // How meshes of other formats are placed (ombix-render's --scale, --up).
    mesh_import::Settings import_settings;
    Browsing browsing;  // the object's file and where it is in its folder
    Libraries libraries;
    SceneData scene;
    Texture texture;
    DotTables dots{};
    Allocation<uint8_t> dot_sprite;  // dots.dot_sprite points into it
    DisplayState display;
    RenderTarget target;

    ViewAngles view;
    LightState light;
    PassFlags pass_flags;

    StatusLine status;
    FpsState fps;
    FrameStats stats;
    bool help_shown = false;  // the key table over the frame, until the next key
    int help_page = 0;        // the page of it shown, where the frame needs several

    // The threads that draw a frame's bands, started once before the first
    // frame (none until then: one band on this thread), and the list of the
    // scene's triangles they share, made when the scene is loaded.
    BandPool bands;
    TriangleList triangles;

    // What a frame is composed from, as the renderer sees it.
    RenderContext render_context() {
        return RenderContext{vars,    scene, view,   light,   pass_flags, texture.envmapbuf.get(),
                             dots,    target, &bands, &triangles};
    }
};
