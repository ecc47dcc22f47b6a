// One headless run of the viewer for ombix-render.
#pragma once
#include <optional>
#include <vector>

#include "host/headless/input_script.h"
#include "options.h"
#include "out_path.h"

// Exit code of ombix-render besides the viewer's own 0 and 20 and
// exit_usage.
constexpr int exit_write_failed = 1;

// Start-up on the headless backend with the built-in settings and the
// options, frames 1..N (or until the script quits) to the output, the end
// statistics and the release. Everything the viewer prints goes to standard
// error. Returns the exit code.
int run_render(const RenderOptions& options, const std::optional<OutPath>& out,
               const std::vector<host::ScriptedEvent>& script);
