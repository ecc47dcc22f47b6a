// What a fixed run of the viewer (ombix-render, and the browser page's runs)
// sets up before its first frame.
#pragma once
#include "options.h"

struct RenderTarget;
struct Viewer;

// The options' settings over the viewer's: before the scene is loaded.
void apply_render_options(const RenderOptions& options, Viewer& viewer);
// The options' mouse movement, made after the scene's first projection and
// before the first frame (the sums wrap as the input commands' do).
void add_render_mouse(const RenderOptions& options, Viewer& viewer);

// Frames start from black with an empty depth buffer, so runs repeat exactly
// (a newly allocated buffer holds anything).
void zero_frame_buffers(const RenderTarget& target);
