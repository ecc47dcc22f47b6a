#include "app/file_drop.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "app/viewer.h"
#include "base/path_name.h"
#include "base/read_file.h"
#include "scene/texture.h"

namespace {

void say(Viewer& viewer, const std::string& status, const std::string& detail) {
    set_status(viewer.settings.status, "%s", status.c_str());
    viewer.console.reason("%s: %s\n", viewer.program_name, detail.c_str());
}

// The message without its line feed, for the status line.
std::string one_line(const std::string& message) {
    std::string line = message;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

void replace_object(Viewer& viewer, const std::string& path) {
    SceneData loaded;
    Status status = load_object(path.c_str(), loaded);
    if (!status.failed()) status = alloc_work_arrays(loaded);
    if (status.failed()) {
        // The reason names the file; a failure without one gets its message.
        std::string detail = status.detail().empty() ? path + ": " + one_line(status.message()) : status.detail();
        say(viewer, one_line(status.message()), detail);
        return;
    }
    // The object shown until now goes with loaded.
    viewer.renderer.install(loaded);
    viewer.host.set_window_title(file_name_of(path) + " - Ombix");
    set_status(viewer.settings.status, "object %s", file_name_of(path).c_str());
}

void replace_texture(Viewer& viewer, const std::string& path, std::FILE* file) {
    char* name = viewer.settings.vars.envmapname;
    if (path.size() >= envmapname_size) {
        say(viewer, "texture name too long", path + ": the texture name is longer than 275 characters");
        return;
    }
    std::memcpy(name, path.c_str(), path.size() + 1);
    viewer.console.print("envmap filename: %s\n", name);
    Texture& texture = viewer.renderer.texture;
    read_envmap(file, texture.envmapbuf.get());
    texture.path_in_use = path;
    set_status(viewer.settings.status, "new texture loaded");
}

}  // namespace

void drop_file(Viewer& viewer, const std::string& path) {
    OpenFile file;
    Status opened = open_for_reading(path, file);
    if (opened.failed()) {
        say(viewer, "cannot open the dropped file", "cannot open '" + path + "': " + opened.message());
        return;
    }
    char head[4] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    if (got == sizeof head && std::memcmp(head, "FORM", 4) == 0) {
        file.reset();
        replace_object(viewer, path);
        return;
    }
    struct stat st;
    const bool small = fstat(fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= envmapsize;
    if (!small) {
        say(viewer, "neither an object nor a texture",
            path + " is neither a LightWave object nor a texture of at most 65536 bytes");
        return;
    }
    std::rewind(file.get());
    replace_texture(viewer, path, file.get());
}
