// mesh2lwob on inputs that claim more than they hold, and on memory running
// out: each ends at once with one line and no output file. Where the build
// allows it the child's address space is capped, so that a converter which
// believed the claims would fail differently (and quickly) instead of
// taking gigabytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "converter_fixture.h"

namespace {

using converter_test::Mesh2LwobTest;
using lwob_test::tool;

using Mesh2LwobBadInputTest = Mesh2LwobTest;

constexpr long cap_megabytes = 1024;

// A binary PLY header for `vertices` points of three floats and one face.
std::string ply_binary_header(const std::string& vertices) {
    return "ply\nformat binary_little_endian 1.0\nelement vertex " + vertices +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
           "property list uchar int vertex_index\nend_header\n";
}

std::string ply_ascii_header(const std::string& vertices) {
    return "ply\nformat ascii 1.0\nelement vertex " + vertices +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face 1\n"
           "property list uchar int vertex_index\nend_header\n";
}

void expect_one_line_failure(const test::ChildResult& r, const std::string& message) {
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "mesh2lwob: " + message + "\n");
}

TEST_F(Mesh2LwobBadInputTest, HeaderCountsBeyondTheFileAreRefused) {
    std::string binary = ply_binary_header("1000000000") + std::string(2, '\0');
    ASSERT_EQ(binary.size(), 178u);
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // after "NAME: "
    };
    const std::vector<Case> cases = {
        {"x.ply", binary, "the header declares 1000000000 vertices, but the file of 178 bytes can hold at most 0"},
        {"a.ply", ply_ascii_header("1000000000") + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         "the header declares 1000000000 vertices, but the file of 187 bytes can hold at most 4"},
        {"v.off", "OFF\n1000000000 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         "the header declares 1000000000 vertices, but the file of 45 bytes can hold at most 4"},
        {"f.off", "OFF\n3 1000000000 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         "the header declares 1000000000 faces, but the file of 45 bytes can hold at most 6"},
        {"e.ply",
         "ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
         "property float z\nelement edge 4000000000\nproperty int vertex1\nproperty int vertex2\nend_header\n" +
             std::string(60, '\0'),
         "the header declares 4000000000 'edge' elements, but the file of 238 bytes can hold at most 3"},
    };
    std::string out = dir.file("out.lwo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = input(c.name, c.bytes);
        expect_one_line_failure(run_capped({in, out}, cap_megabytes), in + ": " + c.message);
        EXPECT_FALSE(test::file_exists(out));
    }
}

TEST_F(Mesh2LwobBadInputTest, FilesThatHoldTheirCountsStillConvert) {
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string floats;
    for (uint32_t bits : {0u, 0u, 0u, 0x3f800000u, 0u, 0u, 0u, 0x3f800000u, 0u}) floats += le32(bits);
    const std::pair<const char*, std::string> files[] = {
        // Exactly the declared data, nothing after it.
        {"b.ply", ply_binary_header("3") + floats + '\3' + le32(0) + le32(1) + le32(2)},
        // No line end after the last value.
        {"a.ply", ply_ascii_header("3") + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2"},
        {"c.off", "# a comment\nOFF\n# another\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2"},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        auto r = convert(input(name, bytes), {"-q"});
        EXPECT_EQ(r.lwo.object.points.size(), 3u);
        EXPECT_EQ(r.lwo.polygons.size(), 1u);
    }
}

TEST_F(Mesh2LwobBadInputTest, ImporterAllocationsStayWithinTheMemoryLimit) {
    // Formats without a count check of our own: the importer sizes its
    // arrays from the header, and the memory limit stops it at once.
    const std::pair<const char*, std::string> files[] = {
        {"m.md5mesh",
         "MD5Version 10\ncommandline \"\"\nnumJoints 1\nnumMeshes 1\njoints {\n\"root\" -1 ( 0 0 0 ) ( 0 0 0 )\n}\n"
         "mesh {\nshader \"a\"\nnumverts 1000000000\nvert 0 ( 0 0 ) 0 1\nnumtris 1\ntri 0 0 0 0\n"
         "numweights 1\nweight 0 0 1.0 ( 0 0 0 )\n}\n"},
        {"p.nff", "p 1000000000\n0 0 0\n1 0 0\n0 1 0\n"},
        {"s.ase",
         "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n*NODE_NAME \"a\"\n*MESH {\n*MESH_NUMVERTEX 3\n"
         "*MESH_NUMFACES 1000000000\n*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n"
         "*MESH_VERTEX 2 0 1 0\n}\n*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2\n}\n}\n}\n"},
    };
    std::string out = dir.file("out.lwo");
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::string in = input(name, bytes);
        auto r = run_capped({in, out}, cap_megabytes);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("mesh2lwob: " + in + ": reading it takes more memory than the ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(" allowed for " + std::to_string(bytes.size()) + " bytes of input"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("does the file declare more data than it holds?\n"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(test::file_exists(out));
    }
}

// One triangle strip placed by many nodes: small to read, but far larger
// once every placement is merged, so the memory runs out in the converter's
// own code.
std::string placed_many_times(int triangles, int nodes) {
    std::string positions, indices, placements;
    for (int i = 0; i <= triangles / 2; ++i)
        positions += std::to_string(i) + " 0 0 " + std::to_string(i) + " 1 0 ";
    for (int i = 0; i < triangles / 2; ++i) {
        int a = 2 * i;
        indices += std::to_string(a) + " " + std::to_string(a + 2) + " " + std::to_string(a + 1) + " " +
                   std::to_string(a + 1) + " " + std::to_string(a + 2) + " " + std::to_string(a + 3) + " ";
    }
    for (int k = 0; k < nodes; ++k) placements += "<node><instance_geometry url=\"#m\"/></node>\n";
    int floats = (triangles / 2 + 1) * 6;
    return "<?xml version=\"1.0\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<library_geometries><geometry id=\"m\"><mesh>\n"
           "<source id=\"p\"><float_array id=\"pa\" count=\"" + std::to_string(floats) + "\">" + positions +
           "</float_array><technique_common><accessor source=\"#pa\" count=\"" + std::to_string(floats / 3) +
           "\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
           "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
           "<triangles count=\"" + std::to_string(triangles) + "\"><input semantic=\"VERTEX\" source=\"#v\" "
           "offset=\"0\"/><p>" + indices + "</p></triangles>\n"
           "</mesh></geometry></library_geometries>\n"
           "<library_visual_scenes><visual_scene id=\"s\">\n" + placements +
           "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
}

TEST_F(Mesh2LwobBadInputTest, MemoryLimitReachedWhileMergingIsOneLine) {
    // Our own allocation fails, and the exception ends in the message.
    std::string in = input("placed.dae", placed_many_times(10000, 4000));
    std::string out = dir.file("out.lwo");
    auto r = run({in, out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("mesh2lwob: " + in + ": converting it takes more memory than the ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(test::file_exists(out));
}

TEST_F(Mesh2LwobBadInputTest, SystemOutOfMemoryIsOneLine) {
    // Address-space caps from too small to start the program (the loader's
    // failure, not ours) to enough for the whole run: every run that starts
    // either converts or ends with one line.
    if (!can_cap_address_space()) GTEST_SKIP() << "the sanitizers do not run under an address-space cap";
    std::string obj, face = "f";
    char line[64];
    for (int i = 0; i < 65536; ++i) {
        double a = 2.0 * M_PI * i / 65536;
        std::snprintf(line, sizeof line, "v %.3f %.3f 0\n", 1000.0 * std::cos(a), 1000.0 * std::sin(a));
        obj += line;
        std::snprintf(line, sizeof line, " %d", i + 1);
        face += line;
    }
    std::string in = input("circle.obj", obj + face + "\n"), out = dir.file("out.lwo");
    int exhausted = 0, converted = 0;
    for (long megabytes = 8; megabytes <= 128; megabytes += 4) {
        SCOPED_TRACE(megabytes);
        auto capped = run_capped({"-q", in, out}, megabytes);
        if (capped.exit_code == 127) continue;  // the libraries did not fit
        if (capped.exit_code == 0) {
            ++converted;
            continue;
        }
        ++exhausted;
        EXPECT_EQ(capped.exit_code, 1);
        EXPECT_EQ(capped.err, "mesh2lwob: " + in + ": out of memory while reading\n");
    }
    EXPECT_GT(exhausted, 0);
    EXPECT_GT(converted, 0);
}

}  // namespace

namespace {

// A file-size limit below the object's size: one line with the system's
// words, exit 1, and neither the object nor a temporary file is left.
TEST_F(Mesh2LwobBadInputTest, AFullFileSizeLimitIsOneLineAndLeavesNothing) {
    std::string obj;
    for (int i = 0; i < 400; ++i)
        obj += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " " + std::to_string(i % 11) + "\n";
    for (int i = 1; i + 2 <= 400; ++i)
        obj += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    const std::string in = input("many.obj", obj);
    const std::string out = dir.file("many.lwo");
    test::ChildResult r = test::run_child(
        {"/bin/bash", "-c", "ulimit -f 1 && exec \"$@\"", "bash", tool("mesh2lwob"), "-q", in, out}, {}, "", 120);
    expect_one_line_failure(r, "cannot write " + out + ": File too large");
    std::size_t names = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names += entry.path() != in;
    EXPECT_EQ(names, 0u);
}

}  // namespace
