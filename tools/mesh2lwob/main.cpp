// mesh2lwob: converts meshes that the project's import reads (the Open Asset
// Import Library's formats, and LWOB objects themselves) into LightWave
// objects (FORM LWOB) for the viewer.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "base/temporary_files.h"
#include "import/import.h"
#include "import/lwob_writer.h"
#include "options.h"

namespace {

// Inputs from this size on report their progress (unless -q).
constexpr uint64_t large_input_bytes = 16ull << 20;
// A second way to count as large, known only once the faces have been counted: a file under 16 MB
// with 500000 faces or more stays silent while it is read but still reports its merge.
constexpr std::size_t large_input_faces = 500000;

// Progress lines on standard error for large inputs, in tenths.
class Progress : public mesh_import::Watcher {
public:
    explicit Progress(bool report) : report_(report) {}

    // Must come before the other calls for an input, since the size noted here decides what
    // read_share shows and counts again in merging.
    void reading(const std::string& path, uint64_t bytes) override {
        large_ = bytes >= large_input_bytes;
        // The shift by 20 rounds down to whole units of 1048576 bytes, and the cast gives %llu the
        // exact type it needs where uint64_t is another type.
        if (report_ && large_) std::fprintf(stderr, "mesh2lwob: reading %s (%llu MB)\n", path.c_str(),
                                            static_cast<unsigned long long>(bytes >> 20));
        read_shown_ = 0;
    }
    void read_share(double share) override { tenth(share, read_shown_, "reading", report_ && large_); }
    void merging(std::size_t meshes, std::size_t faces) override {
        // Kept in a field because merge_share and announced both go by this decision.
        shown_merge_ = report_ && (large_ || faces >= large_input_faces);
        if (shown_merge_)
            std::fprintf(stderr, "mesh2lwob: merging %zu mesh%s, %zu faces\n", meshes, meshes == 1 ? "" : "es",
                         faces);
        merge_shown_ = 0;
    }
    void merge_share(double share) override { tenth(share, merge_shown_, "merging", shown_merge_); }
    // Whether the writing step is announced too.
    bool announced() const { return shown_merge_; }

private:
    // Prints when the share enters a new tenth. With shown at 1, a share of 0.37 gives t = 3 and
    // prints 30%, 0.39 then prints nothing, and a jump to 0.62 prints 60% without the tenths
    // between. As shown starts at 0 and t must be below 10, neither 0% nor 100% appears. The
    // caller passes its own counter, so reading and merging advance separately.
    static void tenth(double share, int& shown, const char* doing, bool show) {
        const int t = static_cast<int>(share * 10.0);
        if (show && t > shown && t < 10) {
            shown = t;
            std::fprintf(stderr, "mesh2lwob: %s %d%%\n", doing, t * 10);
        }
    }
    bool report_;
    bool large_ = false;
    bool shown_merge_ = false;
    int read_shown_ = 0;
    int merge_shown_ = 0;
};

void print_info(const std::string& input, const mesh_import::Converted& c) {
    std::printf("input: %s\n", input.c_str());
    std::printf("meshes: %zu\n", c.meshes.size());
    for (std::size_t i = 0; i < c.meshes.size(); ++i) {
        const mesh_import::MeshInfo& m = c.meshes[i];
        std::printf("  mesh %zu \"%s\": %zu vertices, %zu faces, placed %zu time%s\n", i, m.name.c_str(),
                    m.vertices, m.faces, m.instances, m.instances == 1 ? "" : "s");
    }
    std::printf("points: %zu (%zu unused dropped)\n", c.mesh.points.size(), c.unused_points);
    std::printf("polygons: %zu (%zu triangulated, %zu degenerate dropped)\n", c.polygons, c.triangulated,
                c.dropped);
    // The bounds start from the first point, so an empty mesh has none to print.
    if (!c.mesh.points.empty()) {
        std::array<float, 3> lo = c.mesh.points[0], hi = c.mesh.points[0];
        for (const auto& p : c.mesh.points)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        std::printf("bounds: (%g, %g, %g) .. (%g, %g, %g)\n", lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    }
    // Only a remark here: convert_one returns success after the info, before it asks
    // object_problem.
    if (c.mesh.points.size() > lwob::max_points)
        std::printf("too many points: an LWOB object holds at most %zu\n", lwob::max_points);
}

// One input to one output (or its --info); false after its failure line.
bool convert_one(const m2l::Options& o, const std::string& input, const std::string& output) {
    // A fresh object for each input, so no size or counter carries over from the one before.
    Progress progress(!o.quiet && !o.info);
    mesh_import::Imported read = mesh_import::read_mesh(input, o.settings, progress);
    if (read.outcome != mesh_import::Outcome::converted) {
        std::fprintf(stderr, "mesh2lwob: %s\n", read.reason.c_str());
        return false;
    }
    // Refers into read, which therefore has to live until the end of the function.
    const mesh_import::Converted& c = read.converted;
    if (o.info) {
        print_info(input, c);
        return true;
    }
    // An empty string means no objection; asking before write_file keeps a refused mesh from
    // touching the output.
    std::string problem = mesh_import::object_problem(input, c);
    if (!problem.empty()) {
        std::fprintf(stderr, "mesh2lwob: %s\n", problem.c_str());
        return false;
    }
    if (progress.announced()) std::fprintf(stderr, "mesh2lwob: writing %s\n", output.c_str());
    Status written = lwob::write_file(output, c.mesh, lwob::Surface{});
    if (written.failed()) {
        std::fprintf(stderr, "mesh2lwob: %s\n", written.message().c_str());
        return false;
    }
    if (!o.quiet)
        std::printf("%s: %zu points, %zu polygons (%zu triangulated, %zu degenerate dropped)\n", output.c_str(),
                    c.mesh.points.size(), c.polygons, c.triangulated, c.dropped);
    // Standard output may be buffered when it is not a terminal; flushing puts this result out
    // before the next input's messages on standard error.
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // No signal leaves a temporary file; a closed pipe or a full file-size
    // limit is a write error.
    guard_temporaries_against_signals();
    m2l::Parsed parsed;
    Status status = m2l::parse_arguments(argc, argv, parsed);
    if (status.failed()) {
        // Printed as it stands, without the prefix and line end that convert_one adds to its
        // messages.
        std::fputs(status.message().c_str(), stderr);
        return status.exit_code();
    }
    switch (parsed.action) {
    case m2l::Parsed::Action::help:
        std::fputs(m2l::help_text, stdout);
        return 0;
    case m2l::Parsed::Action::version:
        std::printf("mesh2lwob (Ombix) %s\n", OMBIX_VERSION);
        return 0;
    case m2l::Parsed::Action::run:
        break;
    }
    const m2l::Options& o = parsed.options;
    // Taking inputs[0] relies on parse_arguments having left at least one input. With info set,
    // even a single input goes through the loop below.
    if (!o.info && o.output_dir.empty()) return convert_one(o, o.inputs[0], o.output) ? 0 : 1;

    // Under -o two inputs of one name would write the same file: the second
    // is refused rather than replacing the first's result.
    bool all = true;
    std::set<std::string> written;
    for (const std::string& input : o.inputs) {
        const std::string output = o.info ? "" : m2l::output_in(o.output_dir, input);
        // Info runs have an empty output for each input, so the flag is tested first to keep them
        // from counting as duplicates. The name is claimed before the conversion, whether or not
        // that then succeeds.
        if (!o.info && !written.insert(output).second) {
            std::fprintf(stderr, "mesh2lwob: %s: %s is written from an earlier input already\n", input.c_str(),
                         output.c_str());
            all = false;
            continue;
        }
        // The call stands left of && so that later inputs are still converted after one has
        // failed.
        all = convert_one(o, input, output) && all;
    }
    return all ? 0 : 1;
}
