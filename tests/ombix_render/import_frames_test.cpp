// Meshes of other formats opened directly: their frames are the frames of
// mesh2lwob's conversion, byte for byte, and a file that neither the reader
// nor the importer reads keeps the viewer's refusal, with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

#include "render_tool.h"

namespace {

// A closed tetrahedron-like shape with a quad base (a square pyramid),
// corners counter-clockwise seen from outside in a right-handed frame.
const float pyramid_points[5][3] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 1.5f, 0}};
const std::vector<std::vector<uint16_t>> pyramid_faces = {{0, 1, 2, 3}, {3, 2, 4}, {2, 1, 4}, {1, 0, 4}, {0, 3, 4}};
// The base seen from below is counter-clockwise when reversed.
std::vector<uint16_t> outward(const std::vector<uint16_t>& face, bool base) {
    return base ? std::vector<uint16_t>(face.rbegin(), face.rend()) : face;
}

// "x y z" of a point.
std::string coordinates(const float (&p)[3]) {
    std::string s;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) s += ' ';
        s += std::to_string(p[k]);
    }
    return s;
}

std::string obj_text() {
    std::string s = "o pyramid\n";
    for (const auto& p : pyramid_points) {
        s += "v ";
        s += coordinates(p);
        s += '\n';
    }
    for (std::size_t f = 0; f < pyramid_faces.size(); ++f) {
        s += 'f';
        for (uint16_t i : outward(pyramid_faces[f], f == 0)) {
            s += ' ';
            s += std::to_string(i + 1);
        }
        s += '\n';
    }
    return s;
}

std::string ply_text() {
    std::string s = "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\n"
                    "property float z\nelement face 5\nproperty list uchar int vertex_indices\nend_header\n";
    for (const auto& p : pyramid_points) {
        s += coordinates(p);
        s += '\n';
    }
    for (std::size_t f = 0; f < pyramid_faces.size(); ++f) {
        const auto face = outward(pyramid_faces[f], f == 0);
        s += std::to_string(face.size());
        for (uint16_t i : face) {
            s += ' ';
            s += std::to_string(i);
        }
        s += '\n';
    }
    return s;
}

void put_le16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void put_le32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_le_float(std::string& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put_le32(out, bits);
}
// A 3DS chunk: id, length with its 6-byte header, data.
std::string chunk3ds(uint16_t id, const std::string& data) {
    std::string out;
    put_le16(out, id);
    put_le32(out, static_cast<uint32_t>(data.size() + 6));
    return out + data;
}

// Triangles only (3DS has no polygons): the base as two.
std::string three_ds_bytes() {
    std::string vertices;
    put_le16(vertices, 5);
    for (const auto& p : pyramid_points)
        for (float c : p) put_le_float(vertices, c);
    std::vector<std::vector<uint16_t>> triangles = {{0, 2, 1}, {0, 3, 2}};
    for (std::size_t f = 1; f < pyramid_faces.size(); ++f) triangles.push_back(pyramid_faces[f]);
    std::string faces;
    put_le16(faces, static_cast<uint16_t>(triangles.size()));
    for (const auto& t : triangles) {
        for (uint16_t i : t) put_le16(faces, i);
        put_le16(faces, 0);
    }
    std::string mesh = chunk3ds(0x4110, vertices) + chunk3ds(0x4120, faces);
    std::string object = chunk3ds(0x4000, std::string("pyramid\0", 8) + chunk3ds(0x4100, mesh));
    std::string version;
    put_le32(version, 3);
    return chunk3ds(0x4D4D, chunk3ds(0x0002, version) + chunk3ds(0x3D3D, object));
}

// LightWave 6's format: TAGS, LAYR, PNTS, POLS of FACE records, PTAG, SURF.
std::string lwo2_bytes() {
    std::string pnts;
    for (const auto& p : pyramid_points)
        for (float c : p) test::put_float(pnts, c);
    // LightWave's frame is left-handed: its corner order runs clockwise seen
    // from outside, the reverse of the right-handed files above.
    std::string pols = "FACE";
    std::string ptag = "SURF";
    for (std::size_t f = 0; f < pyramid_faces.size(); ++f) {
        auto face = outward(pyramid_faces[f], f == 0);
        test::put_be16(pols, static_cast<uint16_t>(face.size()));
        test::put_be16(pols, face[0]);
        for (std::size_t k = face.size() - 1; k > 0; --k) test::put_be16(pols, face[k]);
        test::put_be16(ptag, static_cast<uint16_t>(f));
        test::put_be16(ptag, 0);
    }
    std::string layr;
    test::put_be16(layr, 0);
    test::put_be16(layr, 0);
    for (int i = 0; i < 3; ++i) test::put_float(layr, 0.0f);
    layr += std::string("\0\0", 2);
    std::string surf = std::string("Default\0", 8) + std::string("\0\0", 2);
    std::string body = "LWO2" + test::chunk("TAGS", std::string("Default\0", 8)) + test::chunk("LAYR", layr) +
                       test::chunk("PNTS", pnts) + test::chunk("POLS", pols) + test::chunk("PTAG", ptag) +
                       test::chunk("SURF", surf);
    std::string form = "FORM";
    test::put_be32(form, static_cast<uint32_t>(body.size()));
    return form + body;
}

std::string mesh2lwob() { return test::build_dir() + "/mesh2lwob"; }

TEST(ImportFrames, EachFormatGivesTheFramesOfItsConversion) {
    rtool::Scene scene;
    struct Input {
        const char* name;
        std::string bytes;
        std::vector<std::string> options;
    };
    const std::vector<Input> inputs = {
        {"pyramid.obj", obj_text(), {}},
        {"pyramid.ply", ply_text(), {"--scale", "3"}},
        {"pyramid.3ds", three_ds_bytes(), {"--up", "-z"}},
        {"pyramid_lwo2.lwo", lwo2_bytes(), {}},
    };
    // A turned view in two styles, so that both facing and shading count.
    const std::vector<std::string> view = {"--size", "64x48", "--mouse", "40,25", "--frames", "2", "--rotate", "0.5"};
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.name);
        test::write_file(scene.file(in.name), in.bytes);
        auto converted = test::run_child([&] {
            std::vector<std::string> a = {mesh2lwob(), "-q"};
            a.insert(a.end(), in.options.begin(), in.options.end());
            a.push_back(scene.file(in.name));
            a.push_back(scene.file("converted.lwo"));
            return a;
        }());
        ASSERT_EQ(converted.exit_code, 0) << converted.err;
        for (const char* style : {"3", "4"}) {
            std::vector<std::string> args = view;
            args.insert(args.end(), {"--style", style});
            std::vector<std::string> direct = args, through = args;
            direct.insert(direct.end(), in.options.begin(), in.options.end());
            direct.insert(direct.end(), {"--out", "direct.pgm"});
            through.insert(through.end(), {"--out", "through.pgm"});
            auto a = scene.run(direct, in.name);
            auto b = scene.run(through, "converted.lwo");
            ASSERT_EQ(a.exit_code, 0) << a.err;
            ASSERT_EQ(b.exit_code, 0) << b.err;
            const auto pixels = rtool::pgm_pixels(scene.file("direct.pgm"), 64, 48);
            EXPECT_EQ(pixels, rtool::pgm_pixels(scene.file("through.pgm"), 64, 48)) << "style " << style;
            // The object is drawn at all.
            EXPECT_NE(std::count(pixels.begin(), pixels.end(), 0), static_cast<long>(pixels.size()));
        }
    }
}

TEST(ImportFrames, AFileNeitherReadsKeepsTheRefusal) {
    rtool::Scene scene;
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;  // the start of the line on standard error
    };
    const std::vector<Case> cases = {
        // Nothing marks it as a mesh: the reader's reason says what it is.
        {"notes.txt", "nothing to see here\n", "ombix-render: " + scene.file("notes.txt") + ": not an IFF file"},
        // A mesh by its bytes that the importer finds nothing in: its reason.
        {"empty.ply", "ply\nformat ascii 1.0\nend_header\n", "ombix-render: cannot read " + scene.file("empty.ply") + ": "},
        {"few.ply", "ply\nformat ascii 1.0\nelement vertex 1000000000\nproperty float x\nend_header\n",
         "ombix-render: " + scene.file("few.ply") + ": the header declares 1000000000 vertices"},
        {"flat.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n", "ombix-render: " + scene.file("flat.obj") + " holds no polygons"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(scene.file(c.name), c.bytes);
        auto r = scene.run({}, scene.file(c.name));
        EXPECT_EQ(r.exit_code, 20);
        EXPECT_NE(r.err.find("This is not a(n) LW object\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

}  // namespace
