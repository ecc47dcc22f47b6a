#include "app/texture_choice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/viewer.h"
#include "base/path_name.h"
#include "base/paths.h"
#include "scene/texture.h"

namespace {

constexpr const char* requester_title = "Select Ombix_envmap.chunky file";

// Opens the texture named by envmapname; a relative name is tried in the
// current folder, then in the data folder. Remembers where it opened.
Status open_envmap(Viewer& viewer, OpenFile& file) {
    const char* name = viewer.settings.vars.envmapname;
    std::string opened;
    Status status = open_data_file(name, file, &opened);
    if (!status.failed()) viewer.renderer.texture.path_in_use = opened;
    return status;
}

Status open_failure(const Viewer& viewer, const Status& reason) {
    return Status::failure("envmap file open error\n")
        .with_detail("cannot open texture '" + std::string(viewer.settings.vars.envmapname) + "': " + reason.message());
}

}  // namespace

void select_envmap(Viewer& viewer) {
    host::FileRequest request;
    request.title = requester_title;
    // The folder of the texture in use; the file field as it was last chosen,
    // the default name the first time.
    const std::string drawer = folder_of(viewer.renderer.texture.path_in_use);
    const std::string in_use = file_name_of(viewer.renderer.texture.path_in_use);
    request.drawer = drawer;
    request.file = viewer.renderer.texture.last_chosen.empty() ? default_envmap_name : viewer.renderer.texture.last_chosen;
    host::Answer answer = viewer.host.choose_file(request);
    viewer.settings.status.requester_wait = true;
    // Without a requester the name stays; the open that follows decides.
    if (answer == host::Answer::unavailable) return;
    if (answer == host::Answer::cancel && !viewer.renderer.texture.path_in_use.empty()) {
        request.drawer = drawer;
        request.file = in_use;
    }
    if (answer == host::Answer::ok) viewer.renderer.texture.last_chosen = request.file;
    char* name = viewer.settings.vars.envmapname;
    if (join_envmap_name(request.drawer.c_str(), request.file.c_str(), name, envmapname_size)) {
        viewer.console.print("envmap filename: %s\n", name);
    } else {
        viewer.console.print("envmap filename too long, keeping %s\n", name);
    }
}

Status load_envmap(Viewer& viewer) {
    // Zero-filled, so a texture file shorter than the buffer leaves black
    // rather than leftover memory.
    viewer.renderer.texture.envmapbuf.reset(static_cast<uint8_t*>(std::calloc(envmapsize, 1)));
    if (!viewer.renderer.texture.envmapbuf) return Status::failure("Couldn't allocate envmap filebuffer memory\n");
    OpenFile file;
    if (open_envmap(viewer, file).failed()) {
        select_envmap(viewer);
        Status reopened = open_envmap(viewer, file);
        if (reopened.failed()) return open_failure(viewer, reopened);
    }
    read_envmap(file.get(), viewer.renderer.texture.envmapbuf.get());
    return Status{};
}

bool reload_envmap(Viewer& viewer) {
    char in_use[envmapname_size];
    std::memcpy(in_use, viewer.settings.vars.envmapname, envmapname_size);
    select_envmap(viewer);
    OpenFile file;
    Status opened = open_envmap(viewer, file);
    if (opened.failed()) {
        // The texture in use stays, and so does its name in the settings.
        viewer.console.reason("%s: cannot open texture '%s': %s\n", viewer.program_name, viewer.settings.vars.envmapname,
                              opened.message().c_str());
        std::memcpy(viewer.settings.vars.envmapname, in_use, envmapname_size);
        set_status(viewer.settings.status, "cannot open that texture, keeping this one");
        return false;
    }
    read_envmap(file.get(), viewer.renderer.texture.envmapbuf.get());
    set_status(viewer.settings.status, "new texture loaded");
    return true;
}
