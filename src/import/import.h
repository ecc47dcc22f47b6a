// Meshes of other formats as LightWave objects: the conversion mesh2lwob,
// the viewer, ombix-render and the drop handler share.
//
// The reading of a foreign file is a driver (import/assimp with the Open
// Asset Import Library, import/none where that library is not built, as in
// the browser); the build links exactly one. Everything else here is the
// same for both: the settings, the limits, the LWOB bytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/lwob_writer.h"

namespace mesh_import {

// The axis that points up in the mesh as the importer delivers it; the
// conversion turns it to +Y. (Assimp turns 3DS files from Z-up to Y-up itself,
// so a 3DS model stored Y-up, as glmark2-data's are, arrives with -Z up.)
enum class Up { y, minus_y, z, minus_z };

struct Settings {
    double scale = 1.0;  // applied after the node transforms
    Up up = Up::y;
};

// "y", "-y", "z" or "-z"; false for anything else.
bool parse_up(const std::string& text, Up& up);
// A positive finite factor; false for anything else.
bool parse_scale(const std::string& text, double& scale);

// A point of the input's right-handed frame, already scaled, in LightWave's
// left-handed frame: turned about the x axis so that up is +Y (a rotation,
// so nothing is mirrored), then z turned around. No -0 comes out: it is the
// same position as 0.
std::array<float, 3> to_lightwave(const double (&point)[3], Up up);

// What an import tells its caller while it runs. Every call comes from the
// importing thread.
class Watcher {
public:
    virtual ~Watcher() = default;
    // Asked every few hundredths of a second at most; true abandons the
    // import (it ends with Outcome::cancelled).
    virtual bool cancelled() { return false; }
    // The input is being read: its size, then the share read (0 .. 1) now
    // and then, where the reader tells.
    virtual void reading(const std::string& path, uint64_t bytes) { (void)path, (void)bytes; }
    virtual void read_share(double share) { (void)share; }
    // The meshes are being merged into one: how many, with how many faces,
    // then the share merged now and then.
    virtual void merging(std::size_t meshes, std::size_t faces) { (void)meshes, (void)faces; }
    virtual void merge_share(double share) { (void)share; }
};

struct MeshInfo {
    std::string name;
    std::size_t vertices = 0;
    std::size_t faces = 0;
    std::size_t instances = 0;  // how many nodes place it in the scene
};

// An input as one mesh in LightWave's frame, with what the conversion met.
struct Converted {
    lwob::Mesh mesh;                // every distinct point, even past the format's limit
    std::vector<MeshInfo> meshes;   // the input's meshes, in its order
    std::size_t input_faces = 0;    // faces met while walking the nodes
    std::size_t triangulated = 0;   // polygons cut into triangles
    std::size_t dropped = 0;        // faces left with fewer than three distinct corners
    std::size_t polygons = 0;       // polygons of three or more corners written
    std::size_t unused_points = 0;  // points that no written polygon uses, left out
};

enum class Outcome : uint8_t {
    converted,   // the mesh is there
    unreadable,  // the file is no mesh this build reads (reason says why)
    failed,      // a mesh, but it cannot become an object (too large, no polygons, memory)
    cancelled,   // the watcher asked to stop
};

struct Imported {
    Outcome outcome = Outcome::unreadable;
    Converted converted;
    std::string reason;  // one line without a line feed, naming the file, when not converted
};

// Whether this build reads foreign formats at all (false with import/none).
bool foreign_formats_read();

// Reads a file that is not an LWOB object with the driver and converts it:
// the header's declared counts are checked first, memory is bounded while
// the import runs (a base allowance and a share per input byte), and the
// watcher can abandon it. Only regular files are read.
Imported import_foreign(const std::string& path, const Settings& settings, Watcher& watcher);

// Reads any mesh: an LWOB object with the project's own reader (the settings
// applied to its points), anything else with import_foreign.
Imported read_mesh(const std::string& path, const Settings& settings, Watcher& watcher);

// Whether bytes begin as an LWOB object ("FORM", four bytes, "LWOB").
bool starts_as_lwob(const char* head, std::size_t size);

// The LWOB file of a foreign input: import_foreign, then the checks an LWOB
// object must pass (polygons present, at most 65,536 points), then its bytes.
// The reason of a failure names the file.
struct ObjectBytes {
    Outcome outcome = Outcome::unreadable;
    std::string lwob;
    std::string reason;
};
ObjectBytes foreign_object_bytes(const std::string& path, const Settings& settings, Watcher& watcher);

// Why a converted mesh cannot be written as an object; empty when it can.
std::string object_problem(const std::string& path, const Converted& converted);

}  // namespace mesh_import
