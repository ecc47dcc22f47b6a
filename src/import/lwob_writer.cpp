/*
 * Serializes a flat mesh and one surface into a FORM LWOB file. write_file calls encode, which
 * runs check before it produces anything. The put helpers append big-endian values whatever the
 * host's byte order and narrow them without testing, so they depend on the ranges check has
 * established. Each chunk is built as a string first because its length goes in front of its data.
 */
#include "import/lwob_writer.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/file_writer.h"

namespace lwob {

// Sizes and indices must grow together, or check rejects the mesh. Nothing is validated here, and
// corners must not point into poly_indices, whose storage the insert may move.
void Mesh::add_polygon(const uint32_t* corners, std::size_t count) {
    poly_sizes.push_back(static_cast<uint32_t>(count));
    poly_indices.insert(poly_indices.end(), corners, corners + count);
}

void Mesh::add_polygon(std::initializer_list<uint32_t> corners) {
    add_polygon(corners.begin(), corners.size());
}

namespace {

void put_be32(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// Keeps the low 16 bits only: 258 becomes the bytes 1 and 2, but 65536 would become 0.
void put_be16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void put_float(std::string& out, float f) {
    uint32_t bits;
    // Copies the bit pattern, since reading a float through an integer pointer is undefined.
    std::memcpy(&bits, &f, sizeof bits);
    put_be32(out, bits);
}

// A name as IFF strings are stored: NUL-terminated, padded with a second NUL
// to an even length, so every chunk that holds one keeps an even length.
std::string padded_name(const std::string& name) {
    // "Default" takes 8 bytes with its NUL and needs no padding; "Wood" takes 5 and is padded to
    // 6.
    std::string out = name;
    out.push_back('\0');
    if (out.size() % 2) out.push_back('\0');
    return out;
}

// id must have at least four characters. No pad byte is added after odd data, so callers pass even
// lengths.
void put_chunk(std::string& out, const char* id, const std::string& data) {
    out.append(id, 4);
    put_be32(out, static_cast<uint32_t>(data.size()));
    out += data;
}

constexpr uint64_t max_chunk = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

}  // namespace

std::string check(const Mesh& mesh) {
    if (mesh.points.size() > max_points)
        return std::to_string(mesh.points.size()) + " points; an LWOB object holds at most " +
               std::to_string(max_points);
    for (const auto& p : mesh.points)
        for (float c : p)
            if (!std::isfinite(c)) return "a point coordinate is not a finite number";
    // Summed in 64 bits so that many large polygons cannot wrap around to a matching total.
    uint64_t corners = 0;
    for (uint32_t n : mesh.poly_sizes) {
        if (n > max_corners)
            return "a polygon of " + std::to_string(n) + " corners; at most " +
                   std::to_string(max_corners) + " fit";
        corners += n;
    }
    // encode walks poly_indices by these sizes without bounds checks, so the two must agree
    // exactly.
    if (corners != mesh.poly_indices.size()) return "polygon sizes do not match the corner list";
    // With at most 65536 points, this also keeps every index within 65535, the largest a 16-bit
    // word holds.
    for (uint32_t i : mesh.poly_indices)
        if (i >= mesh.points.size()) return "a polygon corner refers to a point that does not exist";
    // Two words per polygon (count and surface) plus one per corner.
    uint64_t pols = 2 * (2 * static_cast<uint64_t>(mesh.poly_sizes.size()) + corners);
    // Three 4-byte floats per point. In POLS a triangle costs 2 * (2 + 3) = 10 bytes.
    uint64_t pnts = 12 * static_cast<uint64_t>(mesh.points.size());
    if (pols > max_chunk || pols + pnts + 4096 > max_chunk) return "too many polygons for one file";
    return "";
}

Status encode(const Mesh& mesh, const Surface& surface, std::string& bytes) {
    // Every failure returns before bytes is cleared, so the caller's string keeps its old content
    // then.
    const std::string problem = check(mesh);
    if (!problem.empty()) return Status::failure(problem);
    if (surface.name.find('\0') != std::string::npos)
        return Status::failure("the surface name holds a NUL character");

    std::string pnts;
    pnts.reserve(12 * mesh.points.size());
    for (const auto& p : mesh.points)
        for (float c : p) put_float(pnts, c);

    const std::string name = padded_name(surface.name);

    std::string pols;
    pols.reserve(2 * (2 * mesh.poly_sizes.size() + mesh.poly_indices.size()));
    // Start of the current polygon in poly_indices: with sizes 3 and 4, the second polygon starts
    // at 3.
    std::size_t at = 0;
    for (uint32_t n : mesh.poly_sizes) {
        put_be16(pols, n);
        for (uint32_t k = 0; k < n; ++k) put_be16(pols, mesh.poly_indices[at + k]);
        at += n;
        put_be16(pols, 1);  // surface 1: the first name of SRFS
    }

    // SURF: the surface name, then one COLR sub-chunk (2-byte length in LWOB).
    std::string surf = name;
    surf.append("COLR", 4);
    put_be16(surf, 4);
    surf.push_back(static_cast<char>(surface.red));
    surf.push_back(static_cast<char>(surface.green));
    surf.push_back(static_cast<char>(surface.blue));
    // Fourth byte of the colour, completing the length of 4 declared above.
    surf.push_back('\0');

    std::string body = "LWOB";
    put_chunk(body, "PNTS", pnts);
    put_chunk(body, "SRFS", name);
    put_chunk(body, "POLS", pols);
    put_chunk(body, "SURF", surf);

    bytes.clear();
    bytes.reserve(8 + body.size());
    bytes.append("FORM", 4);
    // The FORM length counts the "LWOB" type and the chunks, but not the 8 bytes of FORM and the
    // length itself.
    put_be32(bytes, static_cast<uint32_t>(body.size()));
    bytes += body;
    return Status{};
}

Status write_file(const std::string& path, const Mesh& mesh, const Surface& surface) {
    std::string bytes;
    // Encoding finishes in memory before the path is touched, so a rejected mesh leaves an
    // existing file as it was.
    Status encoded = encode(mesh, surface, bytes);
    if (encoded.failed()) return encoded;
    return write_whole_file(path, bytes);
}

}  // namespace lwob
