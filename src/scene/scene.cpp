// The loaded object: reading the file, the per-vertex work arrays, release.
#include "scene/scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "base/read_file.h"
#include "scene/lwob.h"

namespace {

// The whole file. The header is checked before anything more is read, so a
// device or a large file of another kind is refused at once; an object too
// large for memory ends the program with a message instead of an abort.
Status read_object_bytes(std::FILE* file, const char* filename, std::string& bytes) {
    char header[12] = {};
    std::size_t got = std::fread(header, 1, sizeof header, file);
    bytes.assign(header, got);
    if (got < sizeof header || std::memcmp(header, "FORM", 4) != 0 || std::memcmp(header + 8, "LWOB", 4) != 0)
        return Status{};
    try {
        // A read error ends the data where it happened, as an end of file would.
        (void)read_rest(file, bytes.max_size() - 1, bytes);
    } catch (const std::bad_alloc&) {
        return Status::failure("Object file too large to read\n")
            .with_detail(std::string(filename) + " does not fit in memory");
    }
    return Status{};
}

// Why a file the reader refused is not an object the viewer shows, for the
// reason line on standard error.
std::string refusal_detail(const char* filename, const std::string& bytes, const Status& result) {
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "FORM", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "LWO2", 4) == 0)
        return std::string(filename) + " is a LightWave 6+ (LWO2) object: convert it with mesh2lwob";
    std::string reason = result.detail();
    if (reason.empty()) {
        reason = result.message();
        while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    }
    return std::string(filename) + ": " + reason;
}

// size bytes (at least one, so that malloc never answers a zero-size request
// with a null pointer that would read as a failure).
void* allocate(std::size_t size) { return std::malloc(size > 0 ? size : 1); }

}  // namespace

Status load_object(const char* filename, SceneData& scene) {
    OpenFile file;
    Status opened = open_for_reading(filename, file);
    if (opened.failed())
        return Status::failure("File open error\n")
            .with_detail("cannot open '" + std::string(filename) + "': " + opened.message());
    std::string bytes;
    Status read = read_object_bytes(file.get(), filename, bytes);
    file.reset();
    if (read.failed()) return read;

    LwobObject object;
    Status parsed = parse_lwob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), object);
    if (parsed.failed()) return Status::failure(parsed.message()).with_detail(refusal_detail(filename, bytes, parsed));
    bytes = std::string();
    return install_object(object, scene);
}

Status install_object(const LwobObject& object, SceneData& scene) {
    // The chunk memory has the declared lengths; the reader has made sure the
    // file held that much, and bytes of a partial point or word are zero.
    auto* points = static_cast<Float3*>(allocate(static_cast<std::size_t>(object.pntssize)));
    if (!points) return Status::failure("Couldn't allocate PNTS chunk memory\n");
    std::memset(points, 0, static_cast<std::size_t>(object.pntssize));
    std::memcpy(points, object.points.data(), object.points.size() * sizeof(Float3));
    scene.lwopoints.reset(points);
    scene.pntssize = object.pntssize;

    auto* polys = static_cast<uint16_t*>(allocate(static_cast<std::size_t>(object.polssize)));
    if (!polys) return Status::failure("Couldn't allocate POLS chunk memory\n");
    std::memset(polys, 0, static_cast<std::size_t>(object.polssize));
    std::memcpy(polys, object.polys.data(), object.polys.size() * sizeof(uint16_t));
    scene.lwopolys.reset(polys);
    scene.polssize = object.polssize;
    return Status{};
}

Status alloc_work_arrays(SceneData& scene) {
    const std::size_t bytes = static_cast<std::size_t>(scene.pntssize);
    scene.lwopoints2.reset(static_cast<Float3*>(allocate(bytes)));
    if (!scene.lwopoints2) return Status::failure("Couldn't allocate *lwopoints2 memory\n");
    scene.lwopoints3.reset(static_cast<Float3*>(allocate(bytes)));
    if (!scene.lwopoints3) return Status::failure("Couldn't allocate *lwopoints3 memory\n");
    scene.lwonormals2.reset(static_cast<Float3*>(allocate(bytes)));
    if (!scene.lwonormals2) return Status::failure("Couldn't allocate *lwonormals2 memory\n");
    scene.lwonormals3.reset(static_cast<Float3*>(allocate(bytes)));
    if (!scene.lwonormals3) return Status::failure("Couldn't allocate *lwonormals3 memory\n");
    // Four bytes per vertex.
    scene.lwofis.reset(static_cast<float*>(allocate(bytes / 3)));
    if (!scene.lwofis) return Status::failure("Couldn't allocate *lwofis memory\n");
    return Status{};
}
