// mesh2lwob: converts a mesh that the Open Asset Import Library reads into a
// LightWave object (FORM LWOB) for the viewer.
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/scene.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert.h"
#include "lwob_writer.h"
#include "options.h"

namespace {

// Inputs from this size on report their progress (unless -q).
constexpr long long large_input_bytes = 16ll << 20;
constexpr std::size_t large_input_faces = 500000;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "mesh2lwob: %s\n", message.c_str());
    std::exit(1);
}

// Importer messages may span lines; the failure is reported on one.
std::string one_line(std::string text) {
    for (char& ch : text)
        if (ch == '\n' || ch == '\r') ch = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class ReadProgress : public Assimp::ProgressHandler {
public:
    bool Update(float percentage) override {
        if (percentage < 0.0f) return true;
        int tenth = static_cast<int>(percentage * 10.0f);
        if (tenth > shown_ && tenth < 10) {
            shown_ = tenth;
            std::fprintf(stderr, "mesh2lwob: reading %d%%\n", tenth * 10);
        }
        return true;
    }

private:
    int shown_ = 0;
};

void print_info(const m2l::Options& o, const m2l::Converted& c) {
    std::printf("input: %s\n", o.input.c_str());
    std::printf("meshes: %zu\n", c.meshes.size());
    for (std::size_t i = 0; i < c.meshes.size(); ++i) {
        const m2l::MeshInfo& m = c.meshes[i];
        std::printf("  mesh %zu \"%s\": %zu vertices, %zu faces, placed %zu time%s\n", i, m.name.c_str(),
                    m.vertices, m.faces, m.instances, m.instances == 1 ? "" : "s");
    }
    std::printf("points: %zu (%zu unused dropped)\n", c.mesh.points.size(), c.unused_points);
    std::printf("polygons: %zu (%zu triangulated, %zu degenerate dropped)\n", c.polygons, c.triangulated,
                c.dropped);
    if (!c.mesh.points.empty()) {
        std::array<float, 3> lo = c.mesh.points[0], hi = c.mesh.points[0];
        for (const auto& p : c.mesh.points)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        std::printf("bounds: (%g, %g, %g) .. (%g, %g, %g)\n", lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    }
    if (c.mesh.points.size() > lwob::max_points)
        std::printf("too many points: an LWOB object holds at most %zu\n", lwob::max_points);
}

int run(int argc, char** argv) {
    m2l::Parsed parsed = m2l::parse_arguments(argc, argv);
    switch (parsed.action) {
    case m2l::Parsed::Action::help:
        std::fputs(m2l::help_text, stdout);
        return 0;
    case m2l::Parsed::Action::version:
        std::printf("mesh2lwob (Ombix) %s\n", OMBIX_VERSION);
        return 0;
    case m2l::Parsed::Action::usage:
        std::fputs(m2l::usage_text, stderr);
        return 2;
    case m2l::Parsed::Action::error:
        fail(parsed.error);
    case m2l::Parsed::Action::run:
        break;
    }
    const m2l::Options& o = parsed.options;

    struct stat st;
    if (::stat(o.input.c_str(), &st) != 0) fail("cannot read " + o.input + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) fail("cannot read " + o.input + ": it is a folder");
    if (FILE* probe = std::fopen(o.input.c_str(), "rb")) std::fclose(probe);
    else fail("cannot read " + o.input + ": " + std::strerror(errno));
    bool large = st.st_size >= large_input_bytes;
    bool report = !o.quiet && !o.info;

    Assimp::Importer importer;
    ReadProgress read_progress;
    if (large && report) {
        std::fprintf(stderr, "mesh2lwob: reading %s (%lld MB)\n", o.input.c_str(),
                     static_cast<long long>(st.st_size >> 20));
        importer.SetProgressHandler(&read_progress);
    }
    const aiScene* scene = importer.ReadFile(o.input, 0);
    // Handing back a null handler makes the importer let go of ours without
    // deleting it (and take a default one of its own again).
    if (large && report) importer.SetProgressHandler(nullptr);
    if (!scene) {
        std::string why = one_line(importer.GetErrorString());
        if (why.find("No suitable reader") != std::string::npos) fail(o.input + ": unsupported format");
        fail("cannot read " + o.input + (why.empty() ? "" : ": " + why));
    }

    std::size_t faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += scene->mMeshes[i]->mNumFaces;
    bool show_progress = report && (large || faces >= large_input_faces);
    if (show_progress)
        std::fprintf(stderr, "mesh2lwob: merging %u mesh%s, %zu faces\n", scene->mNumMeshes,
                     scene->mNumMeshes == 1 ? "" : "es", faces);
    int shown = 0;
    auto progress = [&](double share) {
        int tenth = static_cast<int>(share * 10.0);
        if (tenth > shown && tenth < 10) {
            shown = tenth;
            std::fprintf(stderr, "mesh2lwob: merging %d%%\n", tenth * 10);
        }
    };
    m2l::Converted c = m2l::convert(*scene, o.settings, show_progress ? std::function<void(double)>(progress)
                                                                      : std::function<void(double)>());
    importer.FreeScene();

    if (o.info) {
        print_info(o, c);
        return 0;
    }
    if (c.polygons == 0) fail(o.input + " holds no polygons");
    if (c.mesh.points.size() > lwob::max_points)
        fail(o.input + " has " + std::to_string(c.mesh.points.size()) +
             " distinct points; an LWOB object holds at most " + std::to_string(lwob::max_points));

    if (show_progress) std::fprintf(stderr, "mesh2lwob: writing %s\n", o.output.c_str());
    std::string error;
    std::string problem = lwob::check(c.mesh);
    if (!problem.empty()) fail(o.input + ": " + problem);
    if (!lwob::write_file(o.output, c.mesh, lwob::Surface{}, error)) fail(error);
    if (!o.quiet)
        std::printf("%s: %zu points, %zu polygons (%zu triangulated, %zu degenerate dropped)\n", o.output.c_str(),
                    c.mesh.points.size(), c.polygons, c.triangulated, c.dropped);
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
