// mesh2lwob: converts a mesh that the Open Asset Import Library reads into a
// LightWave object (FORM LWOB) for the viewer.
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/scene.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/temporary_files.h"
#include "convert.h"
#include "counted_io.h"
#include "declared_counts.h"
#include "lwob_writer.h"
#include "memory_budget.h"
#include "options.h"

namespace {

// Inputs from this size on report their progress (unless -q).
constexpr long long large_input_bytes = 16ll << 20;
constexpr std::size_t large_input_faces = 500000;

// A failure of the conversion: it unwinds to main, the program's one exit,
// which prints its message as one line and gives exit code 1.
struct ConversionFailure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw ConversionFailure{message}; }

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

// What the run is doing, for the message when memory runs out.
struct Stage {
    std::string input;
    const char* doing = "starting";
};

std::string megabytes(std::size_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

// One line on memory exhaustion: the limit's figures when it refused, the
// system's refusal otherwise.
std::string out_of_memory(const Stage& stage, std::size_t limit) {
    std::string subject = stage.input.empty() ? "" : stage.input + ": ";
    std::size_t refused = m2l::memory::largest_refused();
    if (refused == 0) return subject + "out of memory while " + stage.doing;
    std::size_t input_bytes = (limit - m2l::memory::base_allowance) / m2l::memory::per_input_byte;
    std::string message = subject + stage.doing + " it takes more memory than the " + megabytes(limit) +
                          " allowed for " + std::to_string(input_bytes) + " bytes of input (one request was for " +
                          megabytes(refused) + ")";
    // While reading, that is nearly always a header that claims too much.
    if (std::strcmp(stage.doing, "reading") == 0) message += ": does the file declare more data than it holds?";
    return message;
}

std::string lower_extension(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Refuses a file whose header declares more elements than it can hold,
// before the importer allocates for them.
void check_header(const std::string& input, long long size) {
    std::FILE* f = std::fopen(input.c_str(), "rb");
    if (!f) fail("cannot read " + input + ": " + std::strerror(errno));
    std::string head(m2l::header_bytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    std::string problem = m2l::check_declared_counts(head, static_cast<uint64_t>(size), lower_extension(input));
    if (!problem.empty()) fail(input + ": " + problem);
}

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

int run(int argc, char** argv, Stage& stage) {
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
    stage.input = o.input;
    m2l::memory::set_limit(m2l::memory::base_allowance);

    struct stat st;
    if (::stat(o.input.c_str(), &st) != 0) fail("cannot read " + o.input + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) fail("cannot read " + o.input + ": it is a folder");
    check_header(o.input, static_cast<long long>(st.st_size));
    bool large = st.st_size >= large_input_bytes;
    bool report = !o.quiet && !o.info;

    stage.doing = "reading";
    Assimp::Importer importer;
    importer.SetIOHandler(new m2l::CountedFiles);  // the importer owns it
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
        // The importer turns memory exhaustion into its error text.
        if (m2l::memory::largest_refused() > 0 || why.find("bad_alloc") != std::string::npos)
            throw std::bad_alloc();
        if (why.find("No suitable reader") != std::string::npos) fail(o.input + ": unsupported format");
        fail("cannot read " + o.input + (why.empty() ? "" : ": " + why));
    }

    stage.doing = "converting";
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

    stage.doing = "writing";
    if (show_progress) std::fprintf(stderr, "mesh2lwob: writing %s\n", o.output.c_str());
    std::string problem = lwob::check(c.mesh);
    if (!problem.empty()) fail(o.input + ": " + problem);
    Status written = lwob::write_file(o.output, c.mesh, lwob::Surface{});
    if (written.failed()) fail(written.message());
    if (!o.quiet)
        std::printf("%s: %zu points, %zu polygons (%zu triangulated, %zu degenerate dropped)\n", o.output.c_str(),
                    c.mesh.points.size(), c.polygons, c.triangulated, c.dropped);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // No signal leaves a temporary file; a closed pipe or a full file-size
    // limit is a write error.
    guard_temporaries_against_signals();
    Stage stage;
    try {
        return run(argc, argv, stage);
    } catch (const ConversionFailure& failure) {
        std::fprintf(stderr, "mesh2lwob: %s\n", failure.message.c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        // What the run held is given back by now; the message needs a little.
        std::size_t limit = m2l::memory::limit();
        m2l::memory::set_limit(0);
        std::fprintf(stderr, "mesh2lwob: %s\n", out_of_memory(stage, limit).c_str());
        return 1;
    }
}
