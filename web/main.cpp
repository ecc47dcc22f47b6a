// The viewer's page: the two runs the page starts, called from its
// JavaScript (page.js) as exported functions of the WebAssembly module.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/viewer.h"
#include "frame_run.h"
#include "host/web/web_host.h"
#include "options.h"

extern "C" {

// The viewer on an object file, as `ombix OBJECT` runs it: the settings from
// ENV:, the requesters, the page's input, until a quit. pacing 1 runs one
// iteration per animation frame, 0 flat out. option_lines holds
// ombix-render's options from the page's URL, one to a line, which set the
// start over the settings (style, background, dots, size, rotate, mouse,
// gamma); a bad one ends the run with its message and exit code 2.
// display[3] is the display mode, width and height the user chose in an
// earlier run (a width of 0: none yet), which the run starts with instead of
// asking; it receives those of this run when it ends. Returns the exit code.
int ombix_web_view(const char* object, int pacing, const char* option_lines, int32_t* display) {
    std::vector<std::string> words{"ombix"};
    std::istringstream lines(option_lines);
    for (std::string line; std::getline(lines, line);) words.push_back(line);
    words.push_back(object);
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    RenderOptions options;
    Status parsed = parse_options(static_cast<int>(arguments.size()), arguments.data(), options);
    if (parsed.failed()) {
        std::fprintf(stderr, "ombix: %s\n", parsed.message().c_str());
        return parsed.exit_code();
    }

    host::WebHost host(pacing == 1 ? host::WebPacing::animation_frame : host::WebPacing::flat, true);
    Viewer viewer(host, Console(stdout), "ombix");
    // The viewer's own start with the URL's settings over those of ENV:,
    // its overlay and threads.
    StartUp start = render_start(options);
    start.program = "ombix";
    start.fixed_frames = false;
    start.overlay = true;
    start.threads.reset();
    if (display[1] > 0) start.display = host::DisplayMode{static_cast<uint32_t>(display[0]), display[1], display[2]};
    const int code = run_viewer(viewer, start);
    display[0] = static_cast<int32_t>(viewer.settings.vars.mode_id);
    display[1] = viewer.settings.vars.width;
    display[2] = viewer.settings.vars.height;
    return code;
}

// A fixed run with ombix-render's options, one to a line. Writes the last
// frame's digest (64 hex digits and a NUL) into digest_out, or an empty
// string when the run did not finish. Returns the exit code.
int ombix_web_render(const char* option_lines, char* digest_out) {
    std::vector<std::string> arguments;
    std::istringstream lines(option_lines);
    for (std::string line; std::getline(lines, line);) arguments.push_back(line);
    std::string digest;
    int code = run_frames(arguments, digest);
    if (code != 0) digest.clear();
    std::memcpy(digest_out, digest.c_str(), digest.size() + 1);
    return code;
}

}  // extern "C"
