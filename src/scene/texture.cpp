// The texture file: its raw bytes, and the name built from a requester's drawer
// and file.
#include "scene/texture.h"

#include <cstring>

void read_envmap(std::FILE* file, uint8_t* buffer) {
    std::size_t got = std::fread(buffer, 1, envmapsize, file);
    (void)got;  // a short file replaces only what it holds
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
