// mesh2lwob on LWOB inputs (read with the viewer's own reader) and on several
// inputs at once with -o DIR.
#include "converter_fixture.h"

namespace {

using converter_test::Mesh2LwobTest;
using lwob_test::read_lwob;

const char* const two_triangles = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n";

// A triangle, a quad and a line, with a surface list, the way an old tool
// might have written them.
std::string old_object() {
    return test::lwob(test::chunk("SRFS", std::string("A\0B\0", 4)) +
                      test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 1, 3, 2, 1}) +
                      test::pols({{0, 1, 2}, {1, 3, 4, 2}, {0, 4}}));
}

TEST_F(Mesh2LwobTest, LwobInputIsReadByTheViewersReader) {
    const std::string in = input("old.lwo", old_object());
    struct Case {
        std::vector<std::string> options;
        std::vector<std::array<float, 3>> points;
    };
    // --up z turns (x, y, z) of the right-handed frame into (x, z, -y); in
    // LightWave's frame z is turned around on the way in and out.
    const std::vector<Case> cases = {
        {{}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 1}, {3, 2, 1}}},
        {{"--scale", "2"}, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {4, 0, 2}, {6, 4, 2}}},
        {{"--up", "z"}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {2, -1, 0}, {3, -1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "defaults" : c.options[0]);
        converter_test::Converted r = convert(in, c.options);
        ASSERT_EQ(r.lwo.object.points.size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) {
            const Float3& p = r.lwo.object.points[i];
            EXPECT_EQ((std::array<float, 3>{p.x, p.y, p.z}), c.points[i]) << "point " << i;
        }
        // The records as they were: corner order, the line; one surface.
        EXPECT_EQ(r.lwo.polygons, (std::vector<std::vector<uint16_t>>{{0, 1, 2}, {1, 3, 4, 2}, {0, 4}}));
    }
    auto info = run({"--info", in});
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_NE(info.out.find("points: 5 (0 unused dropped)\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("polygons: 2 "), std::string::npos) << info.out;
}

TEST_F(Mesh2LwobTest, BrokenLwobInputGivesTheReadersReason) {
    const std::string in = input("broken.lwo", test::lwob(test::pnts({0, 0, 0}) + test::pols({{0, 1, 2}})));
    auto r = run({in, dir.file("out.lwo")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "mesh2lwob: " + in + ": Polygon names a point that does not exist\n");
    EXPECT_FALSE(test::file_exists(dir.file("out.lwo")));
}

TEST_F(Mesh2LwobTest, SeveralInputsIntoAFolder) {
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    const std::string obj = input("cube.obj", two_triangles);
    const std::string lwo = input("old.lwo", old_object());
    const std::string bad = input("bad.obj", "this is no mesh\n");
    const std::string twin = input("cube.ply", "ply\nformat ascii 1.0\nelement vertex 0\nend_header\n");
    auto r = run({"-q", "-o", out, obj, bad, lwo, twin});
    // The bad input and the second "cube" fail; the others are written.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_lwob(out + "/cube.lwo").object.points.size(), 4u);
    EXPECT_EQ(read_lwob(out + "/old.lwo").object.points.size(), 5u);
    EXPECT_FALSE(test::file_exists(out + "/bad.lwo"));
    EXPECT_NE(r.err.find("mesh2lwob: " + bad + " holds no polygons\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("mesh2lwob: " + twin + ": " + out + "/cube.lwo is written from an earlier input already\n"),
              std::string::npos)
        << r.err;
    // -o with no input, and --info with -o, are refused.
    EXPECT_EQ(run({"-o", out}).exit_code, 2);
    EXPECT_EQ(run({"--info", "-o", out, obj}).exit_code, 1);
}

}  // namespace
