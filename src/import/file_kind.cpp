/*
 * Names a file's format from the bytes and path its caller passes in, and words the refusal for
 * builds that cannot import it. The tests run from strongest evidence to weakest: IFF form type,
 * magic numbers, an XML head that mentions COLLADA, then the name's ending. The first match
 * returns at once, and only the ending table sets by_name, so a caller can tell proof in the bytes
 * from a hint in the name.
 */
#include "import/file_kind.h"

#include <cctype>
#include <cstring>

namespace mesh_import {

namespace {

bool starts_with(const std::string& head, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return head.size() >= n && head.compare(0, n, magic) == 0;
}

std::string lower_extension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "a.b/mesh" has no ending, while
    // "a.b/mesh.OBJ" gives "obj".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    // The cast matters because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Mesh formats known by their name's ending, with the name users know them by.
struct Ending {
    const char* ext;
    const char* format;
};
constexpr Ending mesh_endings[] = {
    {"obj", "OBJ"},   {"ply", "PLY"},     {"3ds", "3DS"},          {"stl", "STL"},  {"gltf", "glTF"},
    {"glb", "glTF"},  {"dae", "COLLADA"}, {"fbx", "FBX"},          {"off", "OFF"},  {"lwo", "LightWave"},
    {"lws", "LightWave scene"},           {"x", "DirectX"},        {"ms3d", "Milkshape 3D"},
    {"md2", "MD2"},   {"md3", "MD3"},     {"md5mesh", "MD5"},      {"ac", "AC3D"},  {"ase", "ASE"},
    {"blend", "Blender"},                 {"dxf", "DXF"},          {"b3d", "Blitz3D"},
    {"3mf", "3MF"},   {"amf", "AMF"},     {"x3d", "X3D"},          {"smd", "SMD"},  {"irrmesh", "Irrlicht"},
    {"nff", "NFF"},   {"cob", "COB"},          {"q3o", "Quick3D"},
};

}  // namespace

FileKind file_kind(const std::string& head, const std::string& path) {
    FileKind kind;
    // IFF files: the form's type names them.
    if (starts_with(head, "FORM") && head.size() >= 12) {
        // Bytes 0 to 3 are FORM, 4 to 7 the length and 8 to 11 the type, hence the minimum of 12.
        // The type ends up in messages, so unprintable bytes become question marks.
        kind.format = head.substr(8, 4);
        for (char& c : kind.format)
            if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
        kind.lwob = kind.format == "LWOB";
        kind.mesh = kind.format == "LWO2" || kind.format == "LWLO" || kind.format == "LXOB";
        // Returns for unknown form types too, so an ILBM picture named "x.obj" is not taken for a
        // mesh by its ending.
        return kind;
    }
    const std::string ext = lower_extension(path);
    struct Magic {
        const char* bytes;
        const char* format;
    };
    // PLY and OFF include the line end, so a text starting with "OFFICE" does not match.
    static constexpr Magic magics[] = {
        {"ply\n", "PLY"}, {"ply\r", "PLY"}, {"glTF", "glTF"}, {"Kaydara FBX Binary", "FBX"},
        {"OFF\n", "OFF"}, {"OFF\r", "OFF"}, {"xof ", "DirectX"}, {"BLENDER", "Blender"},
    };
    for (const Magic& m : magics)
        if (starts_with(head, m.bytes)) {
            kind.format = m.format;
            kind.mesh = true;
            return kind;
        }
    if (starts_with(head, "<?xml") && head.find("COLLADA") != std::string::npos) {
        kind.format = "COLLADA";
        kind.mesh = true;
        return kind;
    }
    for (const Ending& e : mesh_endings)
        if (ext == e.ext) {
            kind.format = e.format;
            kind.mesh = true;
            kind.by_name = true;
            return kind;
        }
    return kind;
}

std::string unread_format_reason(const std::string& head, const std::string& path) {
    const FileKind kind = file_kind(head, path);
    if (kind.lwob) return "an LWOB object";
    if (kind.mesh) {
        const bool lightwave = kind.format == "LWO2" || kind.format == "LWLO" || kind.format == "LXOB";
        return (lightwave ? "an " + kind.format + " object" : "a mesh in " + kind.format + " format") +
               ": only LWOB objects open here (mesh2lwob converts it)";
    }
    // A format without mesh or lwob can only come from the IFF branch, as the other branches set
    // mesh together with the name.
    if (!kind.format.empty()) return "an IFF " + kind.format + " file, not an LWOB object";
    return "not an LWOB object, and only LWOB objects open here";
}

}  // namespace mesh_import
