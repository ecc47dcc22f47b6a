/*
 * Takes a file dropped on the window and decides by its type, first bytes and size whether it
 * becomes the object shown, the texture or a folder to browse. drop_file makes these checks in
 * turn and hands on to drop_object, replace_texture or browse_folder. replace_object is the shared
 * way to swap the object, for drops and for folder browsing alike; it completes the new scene
 * before installing it, so a failure leaves the current one in place.
 */
#include "app/file_drop.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/browse.h"
#include "app/object_loading.h"
#include "app/viewer.h"
#include "base/path_name.h"
#include "base/read_file.h"
#include "import/file_kind.h"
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

void replace_texture(Viewer& viewer, const std::string& path, std::FILE* file) {
    char* name = viewer.settings.vars.envmapname;
    // The closing zero byte needs room too, so a path of exactly envmapname_size characters is
    // refused; the copy below takes size + 1 bytes.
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

void drop_object(Viewer& viewer, const std::string& path) {
    std::string status_text, why;
    const ObjectChange change = replace_object(viewer, path, object_title(path), status_text, why);
    if (change == ObjectChange::refused) say(viewer, status_text, why);
    // The next browsing step lists the dropped object's folder.
    if (change == ObjectChange::shown) {
        // browse lists a folder only when the folder string is empty; without the clearing, the
        // next step would walk the former object's list.
        viewer.browsing.object_path = path;
        viewer.browsing.folder.clear();
        viewer.browsing.names.clear();
        viewer.browsing.index = -1;
    }
}

void refuse_device(Viewer& viewer, const std::string& path) {
    say(viewer, "not a regular file", path + " is not a regular file (a device, FIFO or socket); not read");
}

}  // namespace

std::string object_title(const std::string& path) { return file_name_of(path) + " - Ombix"; }

// status_text and why are filled in only for refused, so callers check the result before using
// them.
ObjectChange replace_object(Viewer& viewer, const std::string& path, const std::string& title,
                            std::string& status_text, std::string& why) {
    SceneData loaded;
    bool cancelled = false;
    Status status = load_viewer_object(viewer, path, loaded, cancelled);
    if (cancelled) return ObjectChange::cancelled;
    // Done before the install, so a failure here is refused like a failed read, with the current
    // object untouched.
    if (!status.failed()) status = alloc_work_arrays(loaded);
    if (status.failed()) {
        status_text = one_line(status.message());
        // The reason names the file; a failure without one gets its message.
        why = status.detail().empty() ? path + ": " + status_text : status.detail();
        return ObjectChange::refused;
    }
    // The object shown until now goes with loaded.
    viewer.renderer.install(loaded);
    viewer.host.set_window_title(title);
    set_status(viewer.settings.status, "object %s", file_name_of(path).c_str());
    return ObjectChange::shown;
}

void drop_file(Viewer& viewer, const std::string& path) {
    // Only what stat says is a regular file is opened: opening a device can
    // have effects of its own, and a read of one can wait for ever.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        say(viewer, "cannot open the dropped file", "cannot open '" + path + "': " + std::strerror(errno));
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        browse_folder(viewer, path);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        refuse_device(viewer, path);
        return;
    }
    OpenFile file;
    Status opened = open_for_reading(path, file);
    if (opened.failed()) {
        say(viewer, "cannot open the dropped file", "cannot open '" + path + "': " + opened.message());
        return;
    }
    // Replaced by something else since the look: refused all the same.
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
        refuse_device(viewer, path);
        return;
    }
    std::string head(mesh_import::kind_head_bytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    // Unlike in the folder listing, a mesh counts here whether or not foreign formats are read; a
    // refusal then comes from replace_object with its reason.
    const mesh_import::FileKind kind = mesh_import::file_kind(head, path);
    if (kind.lwob || kind.mesh) {
        // The object is loaded by its path, so the handle used for this look is no longer needed.
        file.reset();
        drop_object(viewer, path);
        return;
    }
    // The fstat above refilled st, so this is the size of the file that is open. Exactly
    // envmapsize bytes still passes.
    if (st.st_size > envmapsize) {
        say(viewer, "neither an object nor a texture",
            path + " is neither a LightWave object nor a texture of at most 65536 bytes");
        return;
    }
    // Reading the head moved the file position; without going back, the texture would lack its
    // first bytes.
    std::rewind(file.get());
    replace_texture(viewer, path, file.get());
}
