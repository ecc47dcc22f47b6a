// The viewer's page: the two runs the page starts, called from its
// JavaScript (page.js) as exported functions of the WebAssembly module.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/viewer.h"
#include "frame_run.h"
#include "host/web/web_host.h"

extern "C" {

// The viewer on an object file, as `ombix OBJECT` runs it: the settings from
// ENV:, the requesters, the page's input, until a quit. pacing 1 runs one
// iteration per animation frame, 0 flat out. Returns the exit code.
int ombix_web_view(const char* object, int pacing) {
    host::WebHost host(pacing == 1 ? host::WebPacing::animation_frame : host::WebPacing::flat, true);
    Viewer viewer(host, Console(stdout), "ombix");
    std::string name = object;
    char program[] = "ombix";
    char* argv[] = {program, name.data(), nullptr};
    return run_viewer(viewer, 2, argv);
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
