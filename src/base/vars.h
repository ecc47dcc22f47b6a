// The viewer's settings record and its text file (the vars file).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/failure.h"

constexpr std::size_t envmapname_size = 276;  // bytes, with the terminating NUL

struct ViewerVars {
    double gamma_r;           // the palette's gamma for red,
    double gamma_g;           // green
    double gamma_b;           // and blue
    double rotate_speed;      // degrees the object turns by itself each frame (-4 .. 4)
    int32_t obj_style;        // the shading style a frame is drawn in (0 .. 6; others draw nothing)
    int32_t clear_style;      // the background: 0 cleared, 1 .. 3 the previous frame faded or blurred
    int32_t fps_counter;      // not 0: the frame rate shown over the frame
    int32_t dots;             // not 0: the vertices drawn as dots
    int32_t dot_lum;          // the dots' brightness over a cleared background (32768 = 1.0)
    int32_t dot_lum_blur;     // and over a faded or blurred one
    int32_t internal_c2p;     // which way frames are written to the screen (a toggle; both look the same)
    uint32_t mode_id;         // the display mode identifier (host/host.h)
    int32_t width;            // the frame size in pixels
    int32_t height;
    char envmapname[envmapname_size];  // the texture file's name, NUL-terminated
};

// The program's built-in values. The texture name stays empty here: start-up
// copies the default name in as its first step.
constexpr ViewerVars builtin_vars = {
    1.0, 1.0, 1.0,  // gamma_r, gamma_g, gamma_b
    0.0,            // rotate_speed
    1,              // obj_style
    0,              // clear_style
    1,              // fps_counter
    0,              // dots
    25600,          // dot_lum
    2560,           // dot_lum_blur
    0,              // internal_c2p
    0,              // mode_id
    320,            // width
    256,            // height
    {},             // envmapname
};

constexpr const char* default_envmap_name = "Ombix_envmap.chunky";

// Back to the built-in values, except the display mode, the frame size and
// the texture name, which stay as they are.
void reset_vars(ViewerVars& vars);
// Writes the fourteen lines to a logical path ("ENV:...", "ENVARC:..." or a
// host path). A file that cannot be written is left alone, silently.
void save_vars(const char* path, const ViewerVars& vars);
// Reads the file as far as it matches. A failure, saying why, when it cannot
// be opened; nothing changes then.
Status load_vars(const char* path, ViewerVars& vars);

// The fourteen lines of the file for the given record.
std::string format_vars(const ViewerVars& vars);
// Reads lines 1 to 13 from text in memory, as far as they match.
void parse_vars(const char* text, std::size_t length, ViewerVars& vars);

// The two fixed paths.
constexpr const char* env_vars_path = "ENV:Ombix.vars";
constexpr const char* envarc_vars_path = "ENVARC:Ombix.vars";
