// Object preparation: centring, scaling with x reversed, vertex normals, and
// finite results for every finite input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/target.h"
#include "scene/prepare.h"
#include "scene/rotate.h"
#include "scene/scene.h"
#include "scene_fixture.h"

namespace {

class Prepare : public scene_test::SceneTest {
protected:
    void SetUp() override { restart(); }
    void restart() {
        SceneTest::restart();
        render_target.width = 320;
        render_target.height = 256;
    }
    void prepare(const std::vector<float>& xyz, const std::vector<std::vector<uint16_t>>& polygons) {
        load(test::lwob(test::pnts(xyz) + test::pols(polygons)));
        prepare_object();
    }
};

// Corner i of the cube from (0, 0, 0) to (2, 2, 2): bit 0 is x, bit 1 y, bit 2 z.
std::vector<float> cube_points() {
    std::vector<float> xyz;
    for (int i = 0; i < 8; ++i) {
        xyz.push_back(i & 1 ? 2.0f : 0.0f);
        xyz.push_back(i & 2 ? 2.0f : 0.0f);
        xyz.push_back(i & 4 ? 2.0f : 0.0f);
    }
    return xyz;
}

const std::vector<std::vector<uint16_t>> cube_faces = {
    {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

double length(const Float3& v) {
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

bool finite(const Float3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Every per-vertex array holds finite values: points within radius 110,
// normals of length 123, projections inside the depth range, no cached
// intensity.
void expect_sound_preparation(bool scaled_to_110) {
    double farthest = 0.0;
    for (int32_t i = 0; i < vertex_count(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(finite(scene.lwopoints2[i]));
        ASSERT_TRUE(finite(scene.lwopoints3[i]));
        ASSERT_TRUE(finite(scene.lwonormals2[i]));
        farthest = std::max(farthest, length(scene.lwopoints2[i]));
        EXPECT_NEAR(length(scene.lwonormals2[i]), 123.0, 1e-3);
        EXPECT_EQ(scene.lwofis[i], -1.0f);
        if (scaled_to_110) {
            // Depth 29 to 227, up to the cut to thousandths.
            EXPECT_GE(scene.lwopoints3[i].z, 28.999f);
            EXPECT_LE(scene.lwopoints3[i].z, 227.001f);
        }
    }
    if (scaled_to_110) {
        EXPECT_NEAR(farthest, 110.0, 1e-3);
    }
    EXPECT_LE(farthest, 110.0 * (1 + 1e-6));
}

TEST(FaceNormal, IsTheCrossProductOfTheEdges) {
    Float3 n = face_normal({1, 0, 0}, {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, -1.0f);
    // Not normalised: twice the triangle's area.
    Float3 big = face_normal({0, 0, 3}, {0, 0, 0}, {4, 0, 0});
    EXPECT_EQ(big.x, 0.0f);
    EXPECT_EQ(big.y, -12.0f);
    EXPECT_EQ(big.z, 0.0f);
}

TEST(SetLength, ScalesToTheGivenLength) {
    Float3 v{3, 4, 0};
    set_length(v, 10.0);
    EXPECT_FLOAT_EQ(v.x, 6.0f);
    EXPECT_FLOAT_EQ(v.y, 8.0f);
    EXPECT_EQ(v.z, 0.0f);
    Float3 ones{1, 1, 1};
    set_length(ones, 123.0);
    EXPECT_FLOAT_EQ(ones.x, 71.01408f);
}

TEST(VertexNormal, SumsWithoutADirectionStayFinite) {
    const float diagonal = static_cast<float>(123.0 / std::sqrt(3.0));
    struct Case {
        Float3 sum;
        Float3 expected;
    } cases[] = {
        {{0, 0, 0}, {diagonal, diagonal, diagonal}},      // cancelled normals
        {{-0.0f, 0, -0.0f}, {diagonal, diagonal, diagonal}},
        {{1e-30f, 0, 0}, {123, 0, 0}},                    // squares vanish in float
        {{0, -1e-40f, 0}, {0, -123, 0}},                  // subnormal
        {{3, 4, 0}, {73.8f, 98.4f, 0}},                   // an ordinary sum
    };
    for (const Case& c : cases) {
        Float3 v = c.sum;
        normalise_vertex_normal(v);
        EXPECT_FLOAT_EQ(v.x, c.expected.x);
        EXPECT_FLOAT_EQ(v.y, c.expected.y);
        EXPECT_FLOAT_EQ(v.z, c.expected.z);
    }
}

TEST_F(Prepare, CubeIsCentredScaledAndMirrored) {
    prepare(cube_points(), cube_faces);
    const float s = static_cast<float>(110.0 / std::sqrt(3.0));
    EXPECT_FLOAT_EQ(s, 63.50853f);
    // Corner 7, (2, 2, 2), was centred to (1, 1, 1).
    EXPECT_EQ(scene.lwopoints2[7].x, -s);
    EXPECT_EQ(scene.lwopoints2[7].y, s);
    EXPECT_EQ(scene.lwopoints2[7].z, s);
    EXPECT_EQ(scene.lwopoints2[0].x, s);
    EXPECT_EQ(scene.lwopoints2[0].y, -s);
    EXPECT_EQ(scene.lwopoints2[0].z, -s);
    // lwopoints is prepared in place and copied.
    EXPECT_EQ(scene.lwopoints[7].x, -s);
    expect_sound_preparation(true);

    // The first projection and the light are in place: at the start angles
    // (pi, pi, 0) a point (x, y, z) turns to about (-x, -y, z).
    for (int32_t i = 0; i < 8; ++i) {
        const Float3& p = scene.lwopoints2[i];
        Float3 expected = project_point({-p.x, -p.y, p.z}, 320, 256);
        EXPECT_NEAR(scene.lwopoints3[i].x, expected.x, 2e-3);
        EXPECT_NEAR(scene.lwopoints3[i].y, expected.y, 2e-3);
        EXPECT_NEAR(scene.lwopoints3[i].z, expected.z, 2e-3);
    }
    EXPECT_EQ(light_state.light_rot.x, -1.0f);
    EXPECT_EQ(light_state.light_rot.y, -1.0f);
    EXPECT_EQ(light_state.light_rot.z, 3.0f);

    // Each corner's normal points along its diagonal (three equal faces),
    // bent only slightly by the start value (1, 1, 1).
    const Float3& n = scene.lwonormals2[7];
    EXPECT_NEAR(std::fabs(n.x), std::fabs(n.y), 0.02);
    EXPECT_NEAR(std::fabs(n.y), std::fabs(n.z), 0.02);
}

TEST_F(Prepare, VertexInNoPolygonGetsTheDiagonalNormal) {
    std::vector<float> xyz = cube_points();
    xyz.insert(xyz.end(), {1, 1, 1});  // the centre, used by no polygon
    prepare(xyz, cube_faces);
    const float diagonal = static_cast<float>(123.0 / std::sqrt(3.0));
    EXPECT_FLOAT_EQ(diagonal, 71.01408f);
    EXPECT_EQ(scene.lwonormals2[8].x, diagonal);
    EXPECT_EQ(scene.lwonormals2[8].y, diagonal);
    EXPECT_EQ(scene.lwonormals2[8].z, diagonal);
}

TEST_F(Prepare, CentredObjectIsOnlyScaledAndMirrored) {
    prepare({-1, -2, 0, 1, 2, 0, 0, 0, 4, 0, 0, -4}, {{0, 1, 2}, {0, 1, 3}});
    const float s = static_cast<float>(110.0 / std::sqrt(16.0));
    EXPECT_EQ(scene.lwopoints2[0].x, 1 * s);
    EXPECT_EQ(scene.lwopoints2[0].y, -2 * s);
    EXPECT_EQ(scene.lwopoints2[1].x, -1 * s);
    EXPECT_EQ(scene.lwopoints2[2].z, 4 * s);
    EXPECT_EQ(scene.lwopoints2[3].z, -4 * s);
    expect_sound_preparation(true);
}

TEST_F(Prepare, QuadUsesItsFirstThreeCornersForEveryCorner) {
    // The fourth corner lies off the plane of the first three (z = 0).
    prepare({0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 1}, {{0, 1, 2, 3}});
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(scene.lwonormals2[i].x, scene.lwonormals2[0].x);
        EXPECT_EQ(scene.lwonormals2[i].y, scene.lwonormals2[0].y);
        EXPECT_EQ(scene.lwonormals2[i].z, scene.lwonormals2[0].z);
    }
    // Nearly along z: the face normal outweighs the start value (1, 1, 1).
    EXPECT_GT(std::fabs(scene.lwonormals2[0].z), 122.9f);
}

TEST_F(Prepare, RepeatedIndexAddsTheNormalTwice) {
    // Vertex 0 gets one face normal twice; vertex 3 is in no polygon.
    prepare({0, 0, 0, 2, 0, 0, 0, 2, 0, 1, 1, 1}, {{0, 1, 2, 0}});
    Float3 expected = face_normal(scene.lwopoints2[0], scene.lwopoints2[1], scene.lwopoints2[2]);
    Float3 twice{1 + expected.x + expected.x, 1 + expected.y + expected.y, 1 + expected.z + expected.z};
    set_length(twice, 123.0);
    EXPECT_EQ(scene.lwonormals2[0].x, twice.x);
    EXPECT_EQ(scene.lwonormals2[0].z, twice.z);
}

TEST_F(Prepare, PointsAndLinesDoNotContributeNormals) {
    // A one-corner and a two-corner record next to a triangle: they add nothing
    // and do not shift the walk.
    prepare({0, 0, 0, 2, 0, 0, 0, 2, 0, 5, 5, 5}, {{3}, {3, 0}, {0, 1, 2}});
    const float diagonal = static_cast<float>(123.0 / std::sqrt(3.0));
    EXPECT_EQ(scene.lwonormals2[3].x, diagonal);
    EXPECT_EQ(scene.lwonormals2[3].y, diagonal);
    EXPECT_GT(std::fabs(scene.lwonormals2[0].z), 122.0f);
    expect_sound_preparation(true);
}

struct Degenerate {
    const char* name;
    std::vector<float> xyz;
    std::vector<std::vector<uint16_t>> polygons;
    bool scaled_to_110;
};

TEST_F(Prepare, EveryFiniteObjectPreparesToFiniteValues) {
    const float big = 3.0e38f;
    const Degenerate cases[] = {
        {"one point", {5, 6, 7}, {{0, 0, 0}}, false},
        {"all points equal", {2, 2, 2, 2, 2, 2, 2, 2, 2}, {{0, 1, 2}}, false},
        {"huge cube", {-big, -big, -big, big, big, big, big, -big, big}, {{0, 1, 2}}, true},
        {"min + max overflows", {big, 0, 0, 3.4e38f, 1, 1, 3.2e38f, -1, 1e38f}, {{0, 1, 2}}, true},
        {"beyond 1e19", {1e25f, 0, 0, -1e25f, 1e20f, 0, 0, 0, 3e24f}, {{0, 1, 2}}, true},
        {"tiny", {1e-30f, 0, 0, 0, 0, 0, 0, 1e-30f, 0}, {{0, 1, 2}}, false},
        {"flat line", {0, 0, 0, 1, 1, 1, 2, 2, 2}, {{0, 1, 2}}, true},
    };
    for (const Degenerate& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        prepare(c.xyz, c.polygons);
        expect_sound_preparation(c.scaled_to_110);
    }
}

TEST_F(Prepare, CoincidentPointsKeepScaleOne) {
    prepare({2, 2, 2, 2, 2, 2, 2, 2, 2}, {{0, 1, 2}});
    const float diagonal = static_cast<float>(123.0 / std::sqrt(3.0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.lwopoints2[i].x, 0.0f);
        EXPECT_EQ(scene.lwonormals2[i].x, diagonal);
        EXPECT_EQ(scene.lwonormals2[i].z, diagonal);
    }
}

TEST_F(Prepare, RealObjectsFitRadius110) {
    const std::string folder = test::shared_testdata("lwob");
    if (folder.empty()) GTEST_SKIP() << "../shared/testdata/lwob is absent";
    for (const char* file : {"concave_polygon.lwo", "box_cylindric_tex.lwo", "format_detection.lwo",
                             "sphere_gloss.lwo"}) {
        SCOPED_TRACE(file);
        restart();
        load_object((folder + "/" + file).c_str());
        alloc_work_arrays();
        prepare_object();
        expect_sound_preparation(true);
    }
}

}  // namespace
