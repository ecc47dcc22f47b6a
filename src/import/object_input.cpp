// Any mesh as one LightWave mesh: LWOB objects through the project's own
// reader, the rest through the driver; and the LWOB bytes of a foreign file.
#include <cstring>
#include <new>

#include "base/read_file.h"
#include "import/import.h"
#include "scene/lwob.h"

namespace mesh_import {

namespace {

// The whole of an LWOB file is read into memory; past this it is not one a
// viewer could show anyway.
constexpr std::size_t max_lwob_bytes = std::size_t{1} << 30;

std::string without_line_feed(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The parsed object as a mesh, its points placed with the settings. The
// records are kept as they are (corner order, points and lines), with
// surface 1: the conversion changes where the points are, nothing else.
Converted mesh_of(const LwobObject& object, const Settings& settings) {
    Converted c;
    c.mesh.points.reserve(object.points.size());
    for (const Float3& p : object.points) {
        // Back to a right-handed frame, scaled, then placed as any input.
        const double in[3] = {p.x * settings.scale, p.y * settings.scale, -static_cast<double>(p.z) * settings.scale};
        c.mesh.points.push_back(to_lightwave(in, settings.up));
    }
    std::size_t k = 0, records = 0;
    std::vector<uint32_t> corners;
    while (k < object.polys.size()) {
        const std::size_t n = object.polys[k];
        corners.assign(object.polys.begin() + static_cast<std::ptrdiff_t>(k + 1),
                       object.polys.begin() + static_cast<std::ptrdiff_t>(k + 1 + n));
        c.mesh.add_polygon(corners.data(), n);
        if (n >= 3) ++c.polygons;
        ++records;
        k += n + 2;
    }
    c.input_faces = records;
    c.meshes.push_back(MeshInfo{"", object.points.size(), records, 1});
    return c;
}

Imported read_lwob(const std::string& path, const Settings& settings) {
    Imported result;
    OpenFile file;
    Status opened = open_for_reading(path, file);
    if (opened.failed()) {
        result.reason = "cannot read " + path + ": " + opened.message();
        return result;
    }
    std::string bytes;
    ReadResult read = ReadResult::failed;
    try {
        read = read_rest(file.get(), max_lwob_bytes, bytes);
    } catch (const std::bad_alloc&) {
        read = ReadResult::too_large;
    }
    file.reset();
    if (read != ReadResult::complete) {
        result.reason = read == ReadResult::too_large ? path + ": too large for an object"
                                                      : "cannot read " + path + ": read error";
        return result;
    }
    LwobObject object;
    Status parsed = parse_lwob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), object);
    if (parsed.failed()) {
        result.outcome = Outcome::failed;
        result.reason = path + ": " + without_line_feed(parsed.message());
        if (!parsed.detail().empty()) result.reason += " (" + parsed.detail() + ")";
        return result;
    }
    result.outcome = Outcome::converted;
    result.converted = mesh_of(object, settings);
    return result;
}

}  // namespace

bool starts_as_lwob(const char* head, std::size_t size) {
    return size >= 12 && std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "LWOB", 4) == 0;
}

Imported read_mesh(const std::string& path, const Settings& settings, Watcher& watcher) {
    char head[12] = {};
    std::size_t got = 0;
    OpenFile file;
    if (!open_for_reading(path, file).failed()) got = std::fread(head, 1, sizeof head, file.get());
    if (starts_as_lwob(head, got)) return read_lwob(path, settings);
    return import_foreign(path, settings, watcher);
}

std::string object_problem(const std::string& path, const Converted& c) {
    if (c.polygons == 0) return path + " holds no polygons";
    if (c.mesh.points.size() > lwob::max_points)
        return path + " has " + std::to_string(c.mesh.points.size()) +
               " distinct points; an LWOB object holds at most " + std::to_string(lwob::max_points);
    std::string problem = lwob::check(c.mesh);
    return problem.empty() ? "" : path + ": " + problem;
}

ObjectBytes foreign_object_bytes(const std::string& path, const Settings& settings, Watcher& watcher) {
    ObjectBytes result;
    Imported imported = import_foreign(path, settings, watcher);
    result.outcome = imported.outcome;
    result.reason = std::move(imported.reason);
    if (imported.outcome != Outcome::converted) return result;
    std::string problem = object_problem(path, imported.converted);
    if (problem.empty()) {
        try {
            Status encoded = lwob::encode(imported.converted.mesh, lwob::Surface{}, result.lwob);
            if (encoded.failed()) problem = path + ": " + encoded.message();
        } catch (const std::bad_alloc&) {
            problem = path + ": out of memory while writing the object";
        }
    }
    if (!problem.empty()) {
        result.outcome = Outcome::failed;
        result.reason = problem;
        result.lwob.clear();
    }
    return result;
}

}  // namespace mesh_import
