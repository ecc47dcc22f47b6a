// The loaded object: reading the file, the per-vertex work arrays, release.
#include "scene/scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/close_all.h"
#include "scene/lwob.h"

SceneData scene = {};

namespace {

// The whole file, read in pieces. A read error ends the data where it
// happened, as an end of file would (a folder reads as an empty file). The
// header is checked before anything more is read, so a device or a large file
// of another kind is refused at once; an object too large for memory ends the
// program with a message instead of an abort.
void read_whole_file(std::FILE* file, std::vector<uint8_t>& bytes) {
    uint8_t header[12] = {};
    std::size_t got = std::fread(header, 1, sizeof header, file);
    bytes.assign(header, header + got);
    if (got < sizeof header || std::memcmp(header, "FORM", 4) != 0 || std::memcmp(header + 8, "LWOB", 4) != 0)
        return;
    uint8_t piece[16384];
    try {
        for (;;) {
            got = std::fread(piece, 1, sizeof piece, file);
            bytes.insert(bytes.end(), piece, piece + got);
            if (got < sizeof piece) return;
        }
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        close_all("Object file too large to read\n");
    }
}

// size bytes (at least one, so that malloc never answers a zero-size request
// with a null pointer that would read as a failure).
void* allocate(std::size_t size) { return std::malloc(size > 0 ? size : 1); }

template <typename T>
void release(T*& pointer) {
    std::free(pointer);
    pointer = nullptr;
}

}  // namespace

void scene_subsystem_reset() {
    free_scene();
    scene = SceneData{};
}

void load_object(const char* filename) {
    std::FILE* file = std::fopen(filename, "rb");
    if (!file) close_all("File open error\n");
    std::vector<uint8_t> bytes;
    read_whole_file(file, bytes);
    std::fclose(file);

    LwobObject object;
    LwobResult result = parse_lwob(bytes.data(), bytes.size(), object);
    bytes = std::vector<uint8_t>();
    if (!result.error.empty()) close_all(result.error.c_str());
    install_object(object);
}

void install_object(const LwobObject& object) {
    // The chunk memory has the declared lengths; the reader has made sure the
    // file held that much, and bytes of a partial point or word are zero.
    auto* points = static_cast<Float3*>(allocate(static_cast<std::size_t>(object.pntssize)));
    if (!points) close_all("Couldn't allocate PNTS chunk memory\n");
    std::memset(points, 0, static_cast<std::size_t>(object.pntssize));
    std::memcpy(points, object.points.data(), object.points.size() * sizeof(Float3));
    scene.lwopoints = points;
    scene.pntssize = object.pntssize;

    auto* polys = static_cast<uint16_t*>(allocate(static_cast<std::size_t>(object.polssize)));
    if (!polys) close_all("Couldn't allocate POLS chunk memory\n");
    std::memset(polys, 0, static_cast<std::size_t>(object.polssize));
    std::memcpy(polys, object.polys.data(), object.polys.size() * sizeof(uint16_t));
    scene.lwopolys = polys;
    scene.polssize = object.polssize;
}

void alloc_work_arrays() {
    const std::size_t bytes = static_cast<std::size_t>(scene.pntssize);
    scene.lwopoints2 = static_cast<Float3*>(allocate(bytes));
    if (!scene.lwopoints2) close_all("Couldn't allocate *lwopoints2 memory\n");
    scene.lwopoints3 = static_cast<Float3*>(allocate(bytes));
    if (!scene.lwopoints3) close_all("Couldn't allocate *lwopoints3 memory\n");
    scene.lwonormals2 = static_cast<Float3*>(allocate(bytes));
    if (!scene.lwonormals2) close_all("Couldn't allocate *lwonormals2 memory\n");
    scene.lwonormals3 = static_cast<Float3*>(allocate(bytes));
    if (!scene.lwonormals3) close_all("Couldn't allocate *lwonormals3 memory\n");
    // Four bytes per vertex.
    scene.lwofis = static_cast<float*>(allocate(bytes / 3));
    if (!scene.lwofis) close_all("Couldn't allocate *lwofis memory\n");
}

void free_scene() {
    release(scene.lwofis);
    release(scene.lwonormals3);
    release(scene.lwonormals2);
    release(scene.lwopoints3);
    release(scene.lwopoints2);
    release(scene.lwopoints);
    release(scene.lwopolys);
}
