// The texture: its buffer, the start-up load, the reload and the file requester.
#include "scene/texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/close_all.h"
#include "core/console.h"
#include "core/paths.h"
#include "core/vars.h"
#include "display/platform/platform.h"

uint8_t* envmapbuf = nullptr;

namespace {

constexpr const char* requester_title = "Select Ombix_envmap.chunky file";

// A relative name is tried in the current folder, then in the data folder.
std::FILE* open_envmap() { return open_data_file(viewer_vars.envmapname, "r"); }

// One read of the texture size; a shorter file replaces only its own length.
void read_envmap(std::FILE* file) {
    std::size_t got = std::fread(envmapbuf, 1, envmapsize, file);
    (void)got;
    std::fclose(file);
}

}  // namespace

void texture_subsystem_reset() {
    std::free(envmapbuf);
    envmapbuf = nullptr;
}

bool join_envmap_name(const char* drawer, const char* file, char* out, std::size_t capacity) {
    if (!drawer) drawer = "";
    if (!file) file = "";
    const std::size_t drawer_length = std::strlen(drawer);
    const std::size_t file_length = std::strlen(file);
    const bool separator = drawer_length > 0 && drawer[drawer_length - 1] != ':' &&
                           drawer[drawer_length - 1] != '/';
    const std::size_t needed = drawer_length + (separator ? 1 : 0) + file_length + 1;
    if (needed > capacity) return false;
    std::memcpy(out, drawer, drawer_length);
    std::size_t at = drawer_length;
    if (separator) out[at++] = '/';
    std::memcpy(out + at, file, file_length);
    out[at + file_length] = '\0';
    return true;
}

void select_envmap() {
    os::FileRequester* requester =
        os::AllocAslRequestTags(os::FileRequestTags{true, requester_title, default_envmap_name});
    // Without a requester the name stays; the open that follows decides.
    if (!requester) return;
    // OK or Cancel: the name is built from what the requester holds either way.
    os::AslRequest(requester);
    if (join_envmap_name(requester->fr_Drawer, requester->fr_File, viewer_vars.envmapname,
                         envmapname_size)) {
        console_printf("envmap filename: %s\n", viewer_vars.envmapname);
    } else {
        console_printf("envmap filename too long, keeping %s\n", viewer_vars.envmapname);
    }
    os::FreeAslRequest(requester);
}

void load_envmap() {
    std::FILE* file = open_envmap();
    if (!file) {
        select_envmap();
        file = open_envmap();
        if (!file) close_all("envmap file open error\n");
    }
    read_envmap(file);
}

void reload_envmap() {
    select_envmap();
    std::FILE* file = open_envmap();
    if (!file) close_all("envmap file open error\n");
    read_envmap(file);
}
