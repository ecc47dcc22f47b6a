#include "thumbnail_info.h"

#include <cstring>

#include "scene/scene.h"

int64_t polygon_count(const SceneData& scene) {
    const int64_t words = scene.polygon_word_count();
    int64_t count = 0;
    for (int64_t k = 0; k < words; k += static_cast<int64_t>(scene.lwopolys[k]) + 2) ++count;
    return count;
}

namespace {

uint32_t big_endian(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

}  // namespace

std::vector<std::string> surface_names(const uint8_t* data, std::size_t size) {
    std::vector<std::string> names;
    if (size < 12 || std::memcmp(data, "FORM", 4) != 0) return names;
    // LWOB lists its surfaces in SRFS, its chunks following one another without
    // pad bytes, as the object reader reads them; LWO2 names each in a SURF
    // chunk of its own, its chunks padded to even lengths as IFF has them.
    const bool lwob = std::memcmp(data + 8, "LWOB", 4) == 0;
    const bool lwo2 = std::memcmp(data + 8, "LWO2", 4) == 0;
    if (!lwob && !lwo2) return names;
    std::size_t at = 12;
    while (size - at >= 8) {
        const uint8_t* header = data + at;
        const uint32_t length = big_endian(header + 4);
        at += 8;
        const std::size_t available = size - at;
        const std::size_t body = length > available ? available : length;
        const char* text = reinterpret_cast<const char*>(data + at);
        if (lwob && std::memcmp(header, "SRFS", 4) == 0) {
            std::size_t i = 0;
            while (i < body) {
                std::size_t end = i;
                while (end < body && text[end] != '\0') ++end;
                names.emplace_back(text + i, end - i);
                // The name, its NUL, and a pad byte to an even length.
                i = end + 1;
                if (i % 2 == 1) ++i;
            }
            return names;
        }
        if (lwo2 && std::memcmp(header, "SURF", 4) == 0) {
            std::size_t end = 0;
            while (end < body && text[end] != '\0') ++end;
            names.emplace_back(text, end);
        }
        if (length > available) break;
        at += length;
        if (lwo2 && length % 2 == 1 && at < size) ++at;
    }
    return names;
}

namespace {

std::string shown(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace

std::string info_lines(int64_t points, int64_t polygons, const std::string& format,
                       const std::vector<std::string>& surfaces) {
    std::string out = "points " + std::to_string(points) + "\npolygons " + std::to_string(polygons) + "\nformat " +
                      shown(format) + "\n";
    for (const std::string& name : surfaces) out += "surface " + shown(name) + "\n";
    return out;
}
