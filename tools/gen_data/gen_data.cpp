// gen-data: writes the shipped data, the default environment map and the
// sample objects, into a data folder. The output depends on nothing but this
// program, so running it again gives the same bytes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "envmap.h"
#include "import/lwob_writer.h"
#include "shapes.h"

namespace {

bool make_folder(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "gen-data: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

bool write_envmap(const std::string& path) {
    std::vector<uint8_t> image = gen::envmap();
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(image.data(), 1, image.size(), f) == image.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "gen-data: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(tmp.c_str());
    }
    return ok;
}

bool write_object(const std::string& path, const lwob::Mesh& mesh) {
    // Every sample is closed; a negative volume would mean polygons facing
    // inwards, which the viewer would cull.
    if (gen::signed_volume6(mesh) <= 0.0) {
        std::fprintf(stderr, "gen-data: %s would face inwards\n", path.c_str());
        return false;
    }
    Status written = lwob::write_file(path, mesh, lwob::Surface{});
    if (written.failed()) {
        std::fprintf(stderr, "gen-data: %s\n", written.message().c_str());
        return false;
    }
    std::printf("%s: %zu points, %zu polygons\n", path.c_str(), mesh.points.size(), mesh.polygon_count());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen-data DATA_FOLDER\n");
        return 2;
    }
    std::string data = argv[1];
    std::string objects = data + "/objects";
    if (!make_folder(data) || !make_folder(objects)) return 1;
    bool ok = write_envmap(data + "/Ombix_envmap.chunky");
    ok = write_object(objects + "/torus_knot.lwo", gen::torus_knot(2, 3, 256, 12)) && ok;
    ok = write_object(objects + "/torus.lwo", gen::torus(48, 24)) && ok;
    ok = write_object(objects + "/sphere.lwo", gen::geosphere(2)) && ok;
    ok = write_object(objects + "/cube.lwo", gen::cube()) && ok;
    return ok ? 0 : 1;
}
