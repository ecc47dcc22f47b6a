#include "app/texture_choice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/viewer.h"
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
std::FILE* open_envmap(Viewer& viewer, std::string* reason) {
    const char* name = viewer.vars.envmapname;
    std::string opened;
    std::FILE* file = open_data_file(name, reason, &opened);
    if (file) viewer.texture.path_in_use = opened;
    return file;
}

Status open_failure(const Viewer& viewer, const std::string& reason) {
    return Status::failure("envmap file open error\n")
        .with_detail("cannot open texture '" + std::string(viewer.vars.envmapname) + "': " + reason);
}

}  // namespace

void select_envmap(Viewer& viewer) {
    host::FileRequest request;
    request.title = requester_title;
    // The folder of the texture in use; the file field as it was last chosen,
    // the default name the first time.
    std::string drawer, in_use;
    split_path(viewer.texture.path_in_use, drawer, in_use);
    request.drawer = drawer;
    request.file = viewer.texture.last_chosen.empty() ? default_envmap_name : viewer.texture.last_chosen;
    host::Answer answer = viewer.host.choose_file(request);
    viewer.status.requester_wait = true;
    // Without a requester the name stays; the open that follows decides.
    if (answer == host::Answer::unavailable) return;
    if (answer == host::Answer::cancel && !viewer.texture.path_in_use.empty()) {
        request.drawer = drawer;
        request.file = in_use;
    }
    if (answer == host::Answer::ok) viewer.texture.last_chosen = request.file;
    char* name = viewer.vars.envmapname;
    if (join_envmap_name(request.drawer.c_str(), request.file.c_str(), name, envmapname_size)) {
        viewer.console.print("envmap filename: %s\n", name);
    } else {
        viewer.console.print("envmap filename too long, keeping %s\n", name);
    }
}

Status load_envmap(Viewer& viewer) {
    // Zero-filled, so a texture file shorter than the buffer leaves black
    // rather than leftover memory.
    viewer.texture.envmapbuf.reset(static_cast<uint8_t*>(std::calloc(envmapsize, 1)));
    if (!viewer.texture.envmapbuf) return Status::failure("Couldn't allocate envmap filebuffer memory\n");
    std::string reason;
    std::FILE* file = open_envmap(viewer, &reason);
    if (!file) {
        select_envmap(viewer);
        file = open_envmap(viewer, &reason);
        if (!file) return open_failure(viewer, reason);
    }
    read_envmap(file, viewer.texture.envmapbuf.get());
    return Status{};
}

bool reload_envmap(Viewer& viewer) {
    char in_use[envmapname_size];
    std::memcpy(in_use, viewer.vars.envmapname, envmapname_size);
    select_envmap(viewer);
    std::string reason;
    std::FILE* file = open_envmap(viewer, &reason);
    if (!file) {
        // The texture in use stays, and so does its name in the settings.
        std::fprintf(stderr, "%s: cannot open texture '%s': %s\n", viewer.program_name, viewer.vars.envmapname,
                     reason.c_str());
        std::fflush(stderr);
        std::memcpy(viewer.vars.envmapname, in_use, envmapname_size);
        set_status(viewer.status, "cannot open that texture, keeping this one");
        return false;
    }
    read_envmap(file, viewer.texture.envmapbuf.get());
    set_status(viewer.status, "new texture loaded");
    return true;
}
