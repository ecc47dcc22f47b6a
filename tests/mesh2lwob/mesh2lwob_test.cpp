// mesh2lwob run as a child process on small meshes written by the tests; its
// output is read back with the viewer's own LWOB reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "converter_fixture.h"

namespace {

using converter_test::Converted;
using converter_test::Mesh2LwobTest;
using lwob_test::Read;
using lwob_test::read_lwob;
using lwob_test::tool;

// A cube of 8 shared corners, a separate quad and a hexagon: every face
// counter-clockwise seen from outside, as OpenGL has it.
const char* const cube_quad_hexagon =
    "o cube\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
    "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n"
    "o quad\n"
    "v 3 0 0\nv 4 0 0\nv 4 1 0\nv 3 1 0\n"
    "f 9 10 11 12\n"
    "o hexagon\n"
    "v 6 0 0\nv 7 0 0\nv 7.5 1 0\nv 7 2 0\nv 6 2 0\nv 5.5 1 0\n"
    "f 13 14 15 16 17 18\n";

TEST_F(Mesh2LwobTest, ObjConvertsExactly) {
    const std::vector<std::array<float, 3>> v = {
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1},
        {1, 1, 1},    {-1, 1, 1},  {3, 0, 0},  {4, 0, 0},   {4, 1, 0},   {3, 1, 0},
        {6, 0, 0},    {7, 0, 0},   {7.5, 1, 0}, {7, 2, 0},  {6, 2, 0},   {5.5, 1, 0}};
    const std::vector<std::vector<int>> faces = {{1, 4, 3, 2},   {5, 6, 7, 8},  {1, 2, 6, 5},
                                                 {4, 8, 7, 3},   {1, 5, 8, 4},  {2, 3, 7, 6},
                                                 {9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}};
    // Points in the order of first use, z turned around for LightWave's
    // left-handed frame; each face keeps its first corner and lists the others
    // backwards, so that its outer side stays the front.
    std::vector<int> order;
    std::map<int, int> index;
    for (const auto& f : faces)
        for (int c : f)
            if (index.emplace(c, static_cast<int>(order.size())).second) order.push_back(c);

    Converted r = convert(input("model.obj", cube_quad_hexagon));
    ASSERT_EQ(r.lwo.object.points.size(), v.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& want = v[order[i] - 1];
        const Float3& got = r.lwo.object.points[i];
        EXPECT_EQ(got.x, want[0]) << "point " << i;
        EXPECT_EQ(got.y, want[1]) << "point " << i;
        EXPECT_EQ(got.z, want[2] == 0.0f ? 0.0f : -want[2]) << "point " << i;
        EXPECT_FALSE(std::signbit(got.z) && got.z == 0.0f) << "no -0 in the file";
    }
    ASSERT_EQ(r.lwo.polygons.size(), faces.size());
    for (std::size_t p = 0; p < faces.size(); ++p) {
        std::vector<uint16_t> want = {static_cast<uint16_t>(index[faces[p][0]])};
        for (std::size_t k = faces[p].size() - 1; k >= 1; --k) want.push_back(static_cast<uint16_t>(index[faces[p][k]]));
        EXPECT_EQ(r.lwo.polygons[p], want) << "polygon " << p;
        EXPECT_EQ(r.lwo.surfaces[p], 1);
    }
    EXPECT_EQ(r.child.out, dir.file("out.lwo") + ": 18 points, 8 polygons (0 triangulated, 0 degenerate dropped)\n");
}

TEST_F(Mesh2LwobTest, FileLayoutIsPlainIff) {
    convert(input("model.obj", cube_quad_hexagon));
    std::string b = test::read_file(dir.file("out.lwo"));
    auto be32 = [&](std::size_t at) {
        return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
               (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
    };
    ASSERT_GE(b.size(), 12u);
    EXPECT_EQ(b.substr(0, 4), "FORM");
    EXPECT_EQ(be32(4), b.size() - 8) << "form length";
    EXPECT_EQ(b.substr(8, 4), "LWOB");
    std::vector<std::string> ids;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string id = b.substr(at, 4);
        uint32_t length = be32(at + 4);
        ids.push_back(id);
        EXPECT_EQ(length % 2, 0u) << id << " has an odd length, which would need a pad byte";
        if (id == "SRFS") {
            EXPECT_EQ(b.substr(at + 8, length), std::string("Default\0", 8));
        }
        if (id == "SURF") {
            EXPECT_EQ(b.substr(at + 8, 8), std::string("Default\0", 8));
        }
        at += 8 + length;
    }
    EXPECT_EQ(at, b.size()) << "chunks fill the form exactly";
    EXPECT_EQ(ids, (std::vector<std::string>{"PNTS", "SRFS", "POLS", "SURF"}));
}

TEST_F(Mesh2LwobTest, OutwardFacesAreFrontInTheViewer) {
    Converted r = convert(input("model.obj", cube_quad_hexagon));
    // The cube alone: its six faces.
    Read cube = r.lwo;
    cube.polygons.resize(6);
    EXPECT_GT(lwob_test::signed_volume6(cube), 0.0) << "faces point outwards";
    // The viewer starts looking at the side that faced the OpenGL camera (+z):
    // that face, and only it, is drawn; the object is not mirrored.
    std::vector<bool> front = lwob_test::front_in_start_view(cube);
    EXPECT_EQ(front, (std::vector<bool>{false, true, false, false, false, false}));
}

TEST_F(Mesh2LwobTest, NodeTransformsAreApplied) {
    // One triangle placed three times: moved; scaled around a moved child;
    // and mirrored, which turns its corners around once more.
    std::string dae = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries><geometry id="tri" name="tri"><mesh>
    <source id="tri-pos"><float_array id="tri-pos-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#tri-pos-array" count="3" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>
    <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
    <polylist count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><vcount>3</vcount><p>0 1 2</p></polylist>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene">
    <node id="a" name="a"><translate>10 20 30</translate><instance_geometry url="#tri"/></node>
    <node id="b" name="b"><scale>2 2 2</scale>
      <node id="c" name="c"><translate>1 0 0</translate><instance_geometry url="#tri"/></node></node>
    <node id="m" name="m"><translate>0 0 -5</translate><scale>-1 1 1</scale><instance_geometry url="#tri"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
    Converted r = convert(input("scene.dae", dae));
    std::vector<std::array<float, 3>> want = {{10, 20, -30}, {11, 20, -30}, {10, 21, -30},
                                              {2, 0, 0},     {4, 0, 0},     {2, 2, 0},
                                              {0, 0, 5},     {-1, 0, 5},    {0, 1, 5}};
    ASSERT_EQ(r.lwo.object.points.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Float3& p = r.lwo.object.points[i];
        EXPECT_EQ((std::array<float, 3>{p.x, p.y, p.z}), want[i]) << "point " << i;
    }
    EXPECT_EQ(r.lwo.polygons, (std::vector<std::vector<uint16_t>>{{0, 2, 1}, {3, 5, 4}, {6, 7, 8}}));
    // All three face the viewer's starting view, as the original faces the
    // OpenGL camera: the mirrored copy included.
    EXPECT_EQ(lwob_test::front_in_start_view(r.lwo), (std::vector<bool>{true, true, true}));
}

TEST_F(Mesh2LwobTest, EqualPositionsBecomeOnePoint) {
    // Two triangles with their own copies of the shared edge, a third in
    // another object on the same corner, and -0 against 0.
    std::string obj =
        "o a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 4 5 6\n"
        "o b\nv 1 1 -0\nv 2 1 0\nv 2 2 0\nf 7 8 9\n";
    Converted r = convert(input("shared.obj", obj));
    EXPECT_EQ(r.lwo.object.points.size(), 6u);
    EXPECT_EQ(r.lwo.polygons, (std::vector<std::vector<uint16_t>>{{0, 2, 1}, {1, 2, 3}, {3, 5, 4}}));
}

TEST_F(Mesh2LwobTest, LinesAreKeptCollapsedFacesDropped) {
    // A triangle, a line, and a face whose corners all sit on one position
    // once equal positions are joined.
    std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 0\nf 1 2 3\nl 1 2\nf 1 4 1\n";
    Converted r = convert(input("mixed.obj", obj));
    EXPECT_EQ(r.lwo.object.points.size(), 3u);
    EXPECT_EQ(r.lwo.polygons, (std::vector<std::vector<uint16_t>>{{0, 2, 1}, {0, 1}}));
    EXPECT_NE(r.child.out.find("1 degenerate dropped"), std::string::npos) << r.child.out;
}

TEST_F(Mesh2LwobTest, ScaleOption) {
    for (const auto& [options, factor] : std::vector<std::pair<std::vector<std::string>, float>>{
             {{"--scale", "2"}, 2.0f}, {{"--scale=0.5"}, 0.5f}, {{}, 1.0f}}) {
        Converted r = convert(input("model.obj", cube_quad_hexagon), options);
        ASSERT_EQ(r.lwo.object.points.size(), 18u);
        EXPECT_EQ(r.lwo.object.points[0].x, -1.0f * factor);
        EXPECT_EQ(r.lwo.object.points[17].x, 5.5f * factor) << options.size();
    }
}

TEST_F(Mesh2LwobTest, InfoWritesNothing) {
    auto r = run({"--info", input("model.obj", cube_quad_hexagon)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("meshes: 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"cube\": 24 vertices, 6 faces"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("points: 18 (0 unused dropped)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("polygons: 8 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("bounds: (-1, -1, -1) .. (7.5, 2, 1)\n"), std::string::npos) << r.out;
    EXPECT_EQ(entries(), std::vector<std::string>{"model.obj"});
}

TEST_F(Mesh2LwobTest, QuietPrintsNothing) {
    Converted r = convert(input("model.obj", cube_quad_hexagon), {"-q"});
    EXPECT_EQ(r.child.out, "");
    EXPECT_EQ(r.child.err, "");
    EXPECT_EQ(r.lwo.polygons.size(), 8u);
}

TEST_F(Mesh2LwobTest, HelpAndVersion) {
    for (const char* option : {"--help", "-h"}) {
        auto r = run({option});
        EXPECT_EQ(r.exit_code, 0) << option;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("usage: mesh2lwob", 0), 0u) << r.out;
        for (const char* named : {"--scale FACTOR", "--up AXIS", "--info", "-q, --quiet", "--help", "--version"})
            EXPECT_NE(r.out.find(named), std::string::npos) << named;
    }
    auto v = run({"--version"});
    EXPECT_EQ(v.exit_code, 0);
    EXPECT_EQ(v.err, "");
    // "mesh2lwob (Ombix) " and the project's version, such as 1.0.
    const std::string prefix = "mesh2lwob (Ombix) ";
    ASSERT_EQ(v.out.rfind(prefix, 0), 0u) << v.out;
    std::string version = v.out.substr(prefix.size());
    EXPECT_TRUE(version.size() >= 2 && version.back() == '\n' && std::isdigit(static_cast<unsigned char>(version[0])) &&
                version.find_first_not_of("0123456789.") == version.size() - 1)
        << v.out;
}

TEST_F(Mesh2LwobTest, UpZTurnsZToYWithoutMirroring) {
    Converted y = convert(input("model.obj", cube_quad_hexagon));
    Converted z = convert(input("model.obj", cube_quad_hexagon), {"--up", "z"});
    ASSERT_EQ(z.lwo.object.points.size(), y.lwo.object.points.size());
    // In the input's frame (x, y, z) becomes (x, z, -y); the file turns z
    // around as always. The corners keep their order.
    for (std::size_t i = 0; i < y.lwo.object.points.size(); ++i) {
        const Float3 &a = y.lwo.object.points[i], &b = z.lwo.object.points[i];
        EXPECT_EQ(b.x, a.x) << i;
        EXPECT_EQ(b.y, a.z == 0.0f ? 0.0f : -a.z) << i;
        EXPECT_EQ(b.z, a.y) << i;
    }
    EXPECT_EQ(z.lwo.polygons, y.lwo.polygons);
    Read cube = z.lwo;
    cube.polygons.resize(6);
    EXPECT_GT(lwob_test::signed_volume6(cube), 0.0) << "still outward: a rotation, not a mirror";
    // A Z-up model faces -y: that side (the cube's third face) is the one
    // the viewer now starts looking at.
    EXPECT_EQ(lwob_test::front_in_start_view(cube), (std::vector<bool>{false, false, true, false, false, false}));

    auto info = run({"--info", "--up=z", dir.file("model.obj")});
    EXPECT_NE(info.out.find("bounds: (-1, -1, -1) .. (7.5, 1, 2)\n"), std::string::npos) << info.out;
}

TEST_F(Mesh2LwobTest, EveryUpAxisIsARotationThatTurnsItToY) {
    // In the input's frame the named axis becomes +y; the file turns z around
    // as always, and every result keeps the cube outward.
    struct Case {
        const char* axis;
        // The file's point from the plain conversion's (x, y, z).
        Float3 (*turn)(const Float3&);
    } cases[] = {
        {"-y", [](const Float3& a) { return Float3{a.x, -a.y, -a.z}; }},
        {"z", [](const Float3& a) { return Float3{a.x, -a.z, a.y}; }},
        {"-z", [](const Float3& a) { return Float3{a.x, a.z, -a.y}; }},
    };
    Converted y = convert(input("model.obj", cube_quad_hexagon));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        Converted turned = convert(input("model.obj", cube_quad_hexagon), {"--up", c.axis});
        ASSERT_EQ(turned.lwo.object.points.size(), y.lwo.object.points.size());
        for (std::size_t i = 0; i < y.lwo.object.points.size(); ++i) {
            Float3 want = c.turn(y.lwo.object.points[i]);
            const Float3& got = turned.lwo.object.points[i];
            EXPECT_EQ(got.x, want.x == 0.0f ? 0.0f : want.x) << i;
            EXPECT_EQ(got.y, want.y == 0.0f ? 0.0f : want.y) << i;
            EXPECT_EQ(got.z, want.z == 0.0f ? 0.0f : want.z) << i;
        }
        Read cube = turned.lwo;
        cube.polygons.resize(6);
        EXPECT_GT(lwob_test::signed_volume6(cube), 0.0);
    }
}

TEST_F(Mesh2LwobTest, PointsNoPolygonUsesAreDropped) {
    // Between two triangles a face that collapses to a line once equal
    // positions are joined; its two far-away points must not stay behind
    // (the viewer centres and scales by all points).
    std::string obj =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 100 100 100\nv 200 200 200\nv 1 1 0\nv 2 1 0\nv 1 2 0\n"
        "f 1 2 3\nf 4 5 4\nf 6 7 8\n";
    Converted r = convert(input("stray.obj", obj));
    std::vector<std::array<float, 3>> want = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
    ASSERT_EQ(r.lwo.object.points.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const Float3& p = r.lwo.object.points[i];
        EXPECT_EQ((std::array<float, 3>{p.x, p.y, p.z}), want[i]) << "point " << i;
    }
    EXPECT_EQ(r.lwo.polygons, (std::vector<std::vector<uint16_t>>{{0, 2, 1}, {3, 5, 4}}));
    auto info = run({"--info", dir.file("stray.obj")});
    EXPECT_NE(info.out.find("points: 6 (2 unused dropped)\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("bounds: (0, 0, 0) .. (2, 2, 0)\n"), std::string::npos) << info.out;
}

// An OBJ face through the points 1 .. n.
std::string face_line(int n) {
    std::string line = "f";
    for (int i = 1; i <= n; ++i) {
        line += ' ';
        line += std::to_string(i);
    }
    return line + "\n";
}

// Twice the signed area in the xy plane of a corner list.
double area2_xy(const std::vector<Float3>& p, const std::vector<uint16_t>& c) {
    double a = 0.0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const Float3& s = p[c[i]];
        const Float3& t = p[c[(i + 1) % c.size()]];
        a += double(s.x) * t.y - double(t.x) * s.y;
    }
    return a;
}

TEST_F(Mesh2LwobTest, ConvexKeptOtherwiseTriangulated) {
    struct Case {
        const char* name;
        const char* corners;      // OBJ v lines of one face, counter-clockwise from +z
        std::size_t polygons;     // written
        std::size_t corner_count; // of each written polygon
        double area2;             // twice the face's area
    };
    const Case cases[] = {
        {"convex pentagon", "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 3 0\nv -1 1 0\n", 1, 5, 14.0},
        {"concave L", "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\n", 4, 3, 6.0},
        {"concave arrow", "v 0 0 0\nv 2 1 0\nv 0 2 0\nv 0.5 1 0\n", 2, 3, 3.0},
        {"clearly bent quad", "v 0 0 0\nv 1 0 0\nv 1 1 0.5\nv 0 1 0\n", 2, 3, 2.0},
        {"nearly flat quad", "v 0 0 0\nv 1 0 0\nv 1 1 0.001\nv 0 1 0\n", 1, 4, 2.0},
        {"square in five corners", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0.5 0\n", 1, 5, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string obj = c.corners;
        int n = 0;
        for (char ch : obj) n += ch == '\n';
        obj += face_line(n);
        Converted r = convert(input("face.obj", obj));
        EXPECT_EQ(r.lwo.object.points.size(), static_cast<std::size_t>(n));
        ASSERT_EQ(r.lwo.polygons.size(), c.polygons);
        double total = 0.0;
        for (const auto& poly : r.lwo.polygons) {
            EXPECT_EQ(poly.size(), c.corner_count);
            double a = area2_xy(r.lwo.object.points, poly);
            // Every piece faces the way the whole face did: towards the
            // viewer, that is clockwise seen from -z in x, y.
            EXPECT_LT(a, 0.0);
            total += a;
            // The first triangle, the one the viewer tests and takes the
            // normal from, has an area.
            std::vector<uint16_t> first(poly.begin(), poly.begin() + 3);
            EXPECT_LT(area2_xy(r.lwo.object.points, first), -1e-6);
        }
        // The pieces cover the face exactly once.
        EXPECT_NEAR(-total, c.area2, 1e-5);
    }
}

TEST_F(Mesh2LwobTest, SelfCrossingOutlineIsTriangulated) {
    std::string obj;
    for (int i = 0; i < 5; ++i) {
        double a = 2.0 * M_PI * i / 5.0;
        obj += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
    }
    obj += "f 1 3 5 2 4\n";  // a pentagram
    Converted r = convert(input("star.obj", obj));
    ASSERT_EQ(r.lwo.polygons.size(), 3u);
    for (const auto& poly : r.lwo.polygons) EXPECT_EQ(poly.size(), 3u);
}

// Outlines of a few thousand corners, where the ear search goes through its
// spatial index: a star, a comb of narrow teeth and a two-turn spiral band,
// each counter-clockwise in the xy plane.
std::vector<std::array<double, 2>> star(int n) {
    std::vector<std::array<double, 2>> c;
    for (int i = 0; i < n; ++i) {
        double a = 2.0 * M_PI * i / n, r = i % 2 ? 6.0 : 10.0;
        c.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return c;
}

std::vector<std::array<double, 2>> comb(int teeth) {
    std::vector<std::array<double, 2>> c = {{0, 0}, {2.0 * teeth - 1, 0}};
    for (int k = teeth - 1; k >= 0; --k) {
        c.push_back({2.0 * k + 1, 10});
        c.push_back({2.0 * k, 10});
        if (k > 0) {
            c.push_back({2.0 * k, 1});
            c.push_back({2.0 * k - 1, 1});
        }
    }
    return c;
}

std::vector<std::array<double, 2>> spiral(int m) {
    std::vector<std::array<double, 2>> c;
    for (int i = 0; i <= m; ++i) {  // outwards on the outer edge
        double t = 4.0 * M_PI * i / m;
        c.push_back({(5 + t) * std::cos(t), (5 + t) * std::sin(t)});
    }
    for (int i = m; i >= 0; --i) {  // back on the inner one
        double t = 4.0 * M_PI * i / m;
        c.push_back({(4 + t) * std::cos(t), (4 + t) * std::sin(t)});
    }
    return c;
}

TEST_F(Mesh2LwobTest, LargeConcaveOutlinesAreCutExactly) {
    const std::pair<const char*, std::vector<std::array<double, 2>>> shapes[] = {
        {"star", star(2000)}, {"comb", comb(500)}, {"spiral", spiral(20000)}};
    for (const auto& [name, corners] : shapes) {
        SCOPED_TRACE(name);
        std::string obj;
        char line[80];
        double area2 = 0.0;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            std::snprintf(line, sizeof line, "v %.9g %.9g 0\n", corners[i][0], corners[i][1]);
            obj += line;
            const auto &a = corners[i], &b = corners[(i + 1) % corners.size()];
            area2 += a[0] * b[1] - b[0] * a[1];
        }
        obj += face_line(static_cast<int>(corners.size()));
        Converted r = convert(input("outline.obj", obj), {"-q"});
        // At most n - 2 triangles (a corner that ends up in line with its
        // neighbours adds none), each facing the outline's way, together
        // covering it once.
        ASSERT_GT(r.lwo.polygons.size(), 0u);
        EXPECT_LE(r.lwo.polygons.size(), corners.size() - 2);
        double total = 0.0;
        for (const auto& tri : r.lwo.polygons) {
            ASSERT_EQ(tri.size(), 3u);
            double a = area2_xy(r.lwo.object.points, tri);
            EXPECT_LT(a, 0.0);
            total += a;
        }
        EXPECT_NEAR(-total, area2, 1e-5 * area2);
    }
}

// One face through n points on a circle: a convex polygon of n corners.
std::string circle(int n) {
    std::string obj;
    obj.reserve(static_cast<std::size_t>(n) * 40);
    char line[64];
    for (int i = 0; i < n; ++i) {
        double a = 2.0 * M_PI * i / n;
        std::snprintf(line, sizeof line, "v %.3f %.3f 0\n", 10000.0 * std::cos(a), 10000.0 * std::sin(a));
        obj += line;
    }
    return obj + face_line(n);
}

TEST_F(Mesh2LwobTest, PointLimitAndCornerLimit) {
    // 65536 points fit; a polygon of as many corners does not fit its 16-bit
    // corner count, so it becomes triangles.
    Converted r = convert(input("circle.obj", circle(65536)), {"-q"});
    ASSERT_EQ(r.lwo.object.points.size(), 65536u);
    EXPECT_EQ(r.lwo.polygons.size(), 65534u);
    uint16_t highest = 0;
    for (const auto& poly : r.lwo.polygons) {
        ASSERT_EQ(poly.size(), 3u);
        for (uint16_t i : poly) highest = std::max(highest, i);
    }
    EXPECT_EQ(highest, 65535);

    // One point more is refused, naming the count, and the previous output
    // stays as it was.
    std::string out = dir.file("out.lwo");
    test::write_file(out, "previous");
    auto refused = run({input("circle.obj", circle(65537)), out});
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_EQ(refused.err, "mesh2lwob: " + dir.file("circle.obj") +
                               " has 65537 distinct points; an LWOB object holds at most 65536\n");
    EXPECT_EQ(test::read_file(out), "previous");
    EXPECT_EQ(entries(), (std::vector<std::string>{"circle.obj", "out.lwo"}));
}

TEST_F(Mesh2LwobTest, EveryFailureIsOneLineAndLeavesNoFile) {
    std::string obj = input("model.obj", cube_quad_hexagon);
    std::string points_only = input("points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n");
    std::string text = input("notes.qqq", "this is no mesh at all\n");
    std::string out = dir.file("new.lwo");
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        std::vector<std::string> args;
        std::string message;  // expected start of the line after "mesh2lwob: "
    };
    const std::vector<Case> cases = {
        {{dir.file("missing.obj"), out}, "cannot read " + dir.file("missing.obj") + ": No such file"},
        {{dir.file("folder"), out}, "cannot read " + dir.file("folder")},
        {{text, out}, text + ": unsupported format"},
        {{points_only, out}, ""},  // the importer's or our own words; one line
        {{obj, dir.file("no/such/folder/x.lwo")}, "cannot write " + dir.file("no/such/folder/x.lwo")},
        {{obj, dir.file("folder")}, "cannot write " + dir.file("folder")},
        {{"--scale", "0", obj, out}, "--scale needs a positive number"},
        {{"--scale", "-2", obj, out}, "--scale needs a positive number"},
        {{"--scale=abc", obj, out}, "--scale needs a positive number"},
        {{"--scale", "nan", obj, out}, "--scale needs a positive number"},
        {{"--bogus", obj, out}, "unknown option --bogus"},
        {{"--up", "x", obj, out}, "--up takes y, -y, z or -z, not \"x\""},
        {{"--up=Z", obj, out}, "--up takes y, -y, z or -z, not \"Z\""},
        {{obj, out, "--up"}, "--up needs an axis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        auto r = run(c.args);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("mesh2lwob: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.back(), '\n');
        EXPECT_FALSE(test::file_exists(out));
    }
    // Only the inputs and the folder remain: no temporary files.
    EXPECT_EQ(entries(), (std::vector<std::string>{"folder", "model.obj", "notes.qqq", "points.obj"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));

    auto usage = run({obj});
    EXPECT_NE(usage.exit_code, 0);
    EXPECT_NE(usage.err.find("usage: mesh2lwob"), std::string::npos);
}

// The viewer on the headless backend, with fresh settings that hold a vars
// file, shows the object for one frame and exits normally.
test::ChildResult show_in_viewer(const std::string& lwo) {
    test::TempDir runtime, config;
    std::filesystem::create_directories(runtime.path() + "/ombix");
    test::write_file(runtime.path() + "/ombix/Ombix.vars", "gammas: 1.0 1.0 1.0\n");
    return test::run_child({test::build_dir() + "/tests/ombix-headless", lwo},
                           {{"XDG_RUNTIME_DIR", runtime.path()}, {"XDG_CONFIG_HOME", config.path()}}, "", 120);
}

TEST_F(Mesh2LwobTest, StanfordBunnyFromGlmark2) {
    const std::string bunny = "/usr/share/glmark2/models/bunny.obj";
    if (!test::file_exists(bunny)) GTEST_SKIP() << "Debian's glmark2-data is not installed (" << bunny << ")";
    Converted r = convert(bunny, {"-q"});
    ASSERT_EQ(r.lwo.error, "");
    EXPECT_GT(r.lwo.object.points.size(), 30000u);
    EXPECT_LE(r.lwo.object.points.size(), 65536u);
    EXPECT_GT(r.lwo.polygons.size(), 60000u);
    for (const auto& poly : r.lwo.polygons)
        for (uint16_t i : poly) ASSERT_LT(i, r.lwo.object.points.size());
    auto shown = show_in_viewer(dir.file("out.lwo"));
    EXPECT_EQ(shown.exit_code, 0) << shown.out << shown.err;
    EXPECT_NE(shown.out.find("number of frames: 1\n"), std::string::npos) << shown.out;
}

}  // namespace
