// The viewer's page: the two runs the page starts, called from its
// JavaScript (page.js) as exported functions of the WebAssembly module.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/viewer.h"
#include "base/read_file.h"
#include "frame_run.h"
#include "host/web/web_host.h"
#include "import/file_kind.h"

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

// Why the page does not take a file it was given: for a mesh of another
// format (an LWO2 object, an OBJ mesh, ...) "NAME is an LWO2 object: only
// LWOB objects open here (mesh2lwob converts it)"; "" for anything else (an
// LWOB object, a texture). The text lives until the next call.
const char* ombix_web_refusal(const char* path, const char* name) {
    static std::string reason;
    reason.clear();
    std::FILE* file = open_for_reading(path);
    if (!file) return reason.c_str();
    std::string head(mesh_import::kind_head_bytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    if (mesh_import::file_kind(head, path).mesh)
        reason = std::string(name) + " is " + mesh_import::unread_format_reason(head, path);
    return reason.c_str();
}

}  // extern "C"
