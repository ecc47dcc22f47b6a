#include "app/texture_choice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "render/renderer.h"
#include "base/paths.h"
#include "scene/texture.h"

namespace {

constexpr const char* requester_title = "Select Ombix_envmap.chunky file";

// The folder and the name of a path ("" for a name without a folder).
void split_path(const std::string& path, std::string& drawer, std::string& file) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        drawer.clear();
        file = path;
    } else {
        drawer = slash == 0 ? "/" : path.substr(0, slash);
        file = path.substr(slash + 1);
    }
}

// Opens the texture named by envmapname; a relative name is tried in the
// current folder, then in the data folder. Remembers where it opened.
std::FILE* open_envmap(const ViewerVars& vars, Texture& texture, std::string* reason) {
    std::string opened;
    std::FILE* file = open_data_file(vars.envmapname, reason, &opened);
    if (file) texture.path_in_use = opened;
    return file;
}

Status open_failure(const ViewerVars& vars, const std::string& reason) {
    return Status::failure("envmap file open error\n")
        .with_detail("cannot open texture '" + std::string(vars.envmapname) + "': " + reason);
}

}  // namespace

void select_envmap(host::Host& host, const Console& console, ViewerVars& vars, Texture& texture) {
    host::FileRequest request;
    request.title = requester_title;
    // The folder of the texture in use; the file field as it was last chosen,
    // the default name the first time.
    std::string drawer, in_use;
    split_path(texture.path_in_use, drawer, in_use);
    request.drawer = drawer;
    request.file = texture.last_chosen.empty() ? default_envmap_name : texture.last_chosen;
    host::Answer answer = host.choose_file(request);
    // Without a requester the name stays; the open that follows decides.
    if (answer == host::Answer::unavailable) return;
    if (answer == host::Answer::cancel && !texture.path_in_use.empty()) {
        request.drawer = drawer;
        request.file = in_use;
    }
    if (answer == host::Answer::ok) texture.last_chosen = request.file;
    char* name = vars.envmapname;
    if (join_envmap_name(request.drawer.c_str(), request.file.c_str(), name, envmapname_size)) {
        console.print("envmap filename: %s\n", name);
    } else {
        console.print("envmap filename too long, keeping %s\n", name);
    }
}

Status load_envmap(host::Host& host, const Console& console, ViewerVars& vars, Texture& texture) {
    // Zero-filled, so a texture file shorter than the buffer leaves black
    // rather than leftover memory.
    texture.envmapbuf.reset(static_cast<uint8_t*>(std::calloc(envmapsize, 1)));
    if (!texture.envmapbuf) return Status::failure("Couldn't allocate envmap filebuffer memory\n");
    std::string reason;
    std::FILE* file = open_envmap(vars, texture, &reason);
    if (!file) {
        select_envmap(host, console, vars, texture);
        file = open_envmap(vars, texture, &reason);
        if (!file) return open_failure(vars, reason);
    }
    read_envmap(file, texture.envmapbuf.get());
    return Status{};
}

Status reload_envmap(host::Host& host, const Console& console, ViewerVars& vars, Texture& texture) {
    select_envmap(host, console, vars, texture);
    std::string reason;
    std::FILE* file = open_envmap(vars, texture, &reason);
    if (!file) return open_failure(vars, reason);
    read_envmap(file, texture.envmapbuf.get());
    return Status{};
}
