// What a file is, from its first bytes and its name: the name of its format
// for messages, and whether it holds a mesh.
#pragma once
#include <cstddef>
#include <string>

namespace mesh_import {

// How much of the start of a file file_kind looks at.
constexpr std::size_t kind_head_bytes = 512;

struct FileKind {
    std::string format;  // "LWOB", "LWO2", "OBJ", "PLY", "ILBM", ...; empty when unknown
    bool lwob = false;   // a LightWave object the viewer reads itself
    bool mesh = false;   // a mesh of another format (an importer may read it)
    bool by_name = false;  // known by the name's ending only, not by its bytes
};

// head: the file's first bytes (up to kind_head_bytes); path: its name. The
// magic numbers decide first, then the name's ending.
FileKind file_kind(const std::string& head, const std::string& path);

// Why a build without an importer does not open the file, in one line
// without the file's name: "an LWO2 object: only LWOB objects open here
// (mesh2lwob converts it)", "a mesh in OBJ format: ...".
std::string unread_format_reason(const std::string& head, const std::string& path);

}  // namespace mesh_import
