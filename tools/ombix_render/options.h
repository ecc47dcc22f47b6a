// Command line of ombix-render.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/startup.h"
#include "base/failure.h"
#include "import/import.h"

struct RenderOptions {
    std::optional<int32_t> style;
    std::optional<int32_t> background;
    bool dots = false;
    // Without --size the vars file's size, or the built-in 320 x 256.
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    uint32_t frames = 1;
    std::optional<double> rotate;
    int32_t mouse_dx = 0;
    int32_t mouse_dy = 0;
    std::optional<std::string> texture;
    std::optional<std::string> vars;
    std::optional<double> gamma[3];
    std::optional<std::string> input;
    bool overlay = false;
    std::optional<std::string> out;
    // Threads the frames are drawn with; without --threads as many as pay.
    std::optional<int32_t> threads;
    // How a mesh of another format is placed, as mesh2lwob's --scale and --up.
    mesh_import::Settings import;
    std::string object;
    bool help = false;
    bool version = false;
};

// Largest frame count a run accepts.
constexpr uint32_t max_frames = 1000000000;

// The exit code of bad options or input files.
constexpr int exit_usage = 2;

// Parses argv[1..argc-1]. On a bad option or value fails with exit_usage and
// a one-line description (no program name, no line feed). --help and
// --version set their flag and stop parsing; everything before them must be
// valid.
Status parse_options(int argc, char** argv, RenderOptions& options);

// The start of a run with these options: the object, the options' settings
// over the run's, the mouse, frames from black, the overlay if asked for,
// and the threads (without --threads as many as pay).
StartUp render_start(const RenderOptions& options);

// The full help text, and the one-line hint shown after an error.
std::string usage_text();
constexpr const char* usage_hint = "Try 'ombix-render --help' for more information.\n";
