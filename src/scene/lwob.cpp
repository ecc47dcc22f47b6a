// Reader of FORM LWOB files held in memory.
//
// The chunk scan follows the file as LightWave-era tools wrote it: chunks in
// any order, no pad byte after an odd length, at most 101 chunks looked at, a
// later PNTS or POLS replacing an earlier one. Everything after the scan checks
// what the rest of the program relies on: every polygon record lies inside the
// stream, every index names a whole point, every coordinate is finite.
#include "scene/lwob.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

constexpr std::size_t header_size = 12;
constexpr std::size_t chunk_header_size = 8;
// The counter is tested after each chunk, so chunk number 101 is the last one read.
constexpr int max_chunk_counter = 100;

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

float be_float(const uint8_t* p) {
    uint32_t bits = be32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The message the program ends with, and the reason line where the message
// does not say why.
Status fail(const char* message, std::string reason = {}) {
    return Status::failure(message).with_detail(std::move(reason));
}

// Bytes of a file as a quoted text: printable characters as they are, any
// other byte (and the quote and backslash) escaped, so that nothing of the
// file reaches the terminal as a control character.
std::string quoted(const uint8_t* data, std::size_t count) {
    static const char hex[] = "0123456789abcdef";
    std::string text = "\"";
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t c = data[i];
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    return text + "\"";
}

// Why a file does not start as a LightWave object does.
std::string header_reason(const uint8_t* data, std::size_t size) {
    if (size == 0) return "the file is empty";
    if (size < 4 || std::memcmp(data, "FORM", 4) != 0)
        return "not an IFF file (starts with " + quoted(data, size < 4 ? size : 4) + ")";
    if (size < header_size) return "cut short inside its IFF header (" + std::to_string(size) + " bytes)";
    return "an IFF file of type " + quoted(data + 8, 4) + ", not a LightWave object (LWOB)";
}

// Which of the two chunks an object without polygons to draw lacks.
std::string missing_chunks_reason(const LwobObject& object) {
    if (object.pntssize != 0) return "has points but no polygons";
    if (object.polssize != 0) return "has polygons but no points";
    return "has neither points nor polygons";
}

// Whole points only: trailing bytes of a length that is not a multiple of 12
// belong to no point.
bool read_points(const uint8_t* data, int32_t length, LwobObject& out) {
    std::size_t count = static_cast<std::size_t>(length) / 12;
    try {
        out.points.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + i * 12;
        out.points[i] = Float3{be_float(p), be_float(p + 4), be_float(p + 8)};
    }
    out.pntssize = length;
    return true;
}

// Whole words only: the last byte of an odd length is ignored.
bool read_polys(const uint8_t* data, int32_t length, LwobObject& out) {
    std::size_t count = static_cast<std::size_t>(length) / 2;
    try {
        out.polys.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) out.polys[i] = be16(data + i * 2);
    out.polssize = length;
    return true;
}

// Every consumer indexes the per-vertex arrays with the stream's words, so each
// record must end inside the stream and name existing points.
const char* check_polygons(const LwobObject& object) {
    const std::size_t words = object.polys.size();
    const std::size_t vertices = object.points.size();
    std::size_t k = 0;
    while (k < words) {
        const std::size_t n = object.polys[k];
        // n indices and the surface word follow the count.
        if (n + 1 > words - k - 1) return "Polygon list runs past the end of the POLS chunk\n";
        for (std::size_t i = k + 1; i <= k + n; ++i)
            if (object.polys[i] >= vertices) return "Polygon names a point that does not exist\n";
        k += n + 2;
    }
    return nullptr;
}

bool all_finite(const std::vector<Float3>& points) {
    for (const Float3& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

Status scan(const uint8_t* data, std::size_t size, LwobObject& out) {
    // A file shorter than the header compares as zeros in the part not present.
    uint8_t header[header_size] = {};
    if (size > 0) std::memcpy(header, data, size < header_size ? size : header_size);
    if (std::memcmp(header, "FORM", 4) != 0 || std::memcmp(header + 8, "LWOB", 4) != 0)
        return fail("This is not a(n) LW object\n", header_reason(data, size));

    std::size_t pos = header_size;
    int counter = 0;
    for (;;) {
        if (size - pos < chunk_header_size) break;  // header cut short: the scan ends
        const uint8_t* id = data + pos;
        const int32_t length = static_cast<int32_t>(be32(data + pos + 4));
        pos += chunk_header_size;
        const bool is_pnts = std::memcmp(id, "PNTS", 4) == 0;
        const bool is_pols = std::memcmp(id, "POLS", 4) == 0;

        // Lengths are checked against the data before anything is allocated.
        if (length < 0) return fail("A chunk has a negative length\n");
        if (static_cast<std::size_t>(length) > size - pos) {
            if (is_pnts) return fail("PNTS chunk cut short by the end of the file\n");
            if (is_pols) return fail("POLS chunk cut short by the end of the file\n");
            return fail("A chunk runs past the end of the file\n");
        }

        if (is_pnts) {
            if (!read_points(data + pos, length, out)) return fail("Couldn't allocate PNTS chunk memory\n");
        } else if (is_pols) {
            if (!read_polys(data + pos, length, out)) return fail("Couldn't allocate POLS chunk memory\n");
        }
        pos += static_cast<std::size_t>(length);

        ++counter;
        if (counter > max_chunk_counter) break;
    }

    if (out.pntssize == 0 || out.polssize == 0) return fail("nincs polygon az objektben!\n", missing_chunks_reason(out));
    if (out.points.empty()) return fail("PNTS chunk holds no whole point\n");
    if (!all_finite(out.points)) return fail("PNTS chunk holds a coordinate that is not a finite number\n");
    if (const char* message = check_polygons(out)) return fail(message);
    return Status{};
}

}  // namespace

Status parse_lwob(const uint8_t* data, std::size_t size, LwobObject& out) {
    out = LwobObject{};
    Status result = scan(data, size, out);
    if (result.failed()) out = LwobObject{};  // a refused file leaves nothing behind
    return result;
}
