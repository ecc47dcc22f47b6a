// Object preparation: centring, scaling with x reversed, vertex normals,
// finite results for every finite input, and the start-up step around it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "render/dots.h"
#include "scene/prepare.h"
#include "scene/rotate.h"
#include "scene/scene.h"
#include "scene/texture.h"
#include "scene_fixture.h"
#include "support/viewer_fixture.h"

namespace {

// The first projection of a prepared object, as start-up makes it: the
// start angles, a 320 x 256 frame.
void first_projection(SceneData& scene) { rotate_project_points(ViewAngles{}, scene, 320, 256); }

class Prepare : public scene_test::SceneTest {
protected:
    void restart() { scene.release(); }
    void prepare(const std::vector<float>& xyz, const std::vector<std::vector<uint16_t>>& polygons) {
        load(test::lwob(test::pnts(xyz) + test::pols(polygons)));
        prepare_object(scene);
        first_projection(scene);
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
void expect_sound_preparation(const SceneData& scene, bool scaled_to_110) {
    double farthest = 0.0;
    for (int32_t i = 0; i < scene.vertex_count(); ++i) {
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
    expect_sound_preparation(scene, true);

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
    expect_sound_preparation(scene, true);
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
    expect_sound_preparation(scene, true);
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
        expect_sound_preparation(scene, c.scaled_to_110);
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
        scene_test::load_into(folder + "/" + file, scene);
        prepare_object(scene);
        first_projection(scene);
        expect_sound_preparation(scene, true);
    }
}

// ---- start-up: the object, the texture, the dot tables, the preparation ----

class LoadScene : public ::testing::Test {
protected:
    // The cube as the object file, a texture file named in the settings.
    void SetUp() override {
        object_ = dir_.file("cube.lwo");
        test::write_file(object_, test::lwob(test::pnts(cube_points()) + test::pols(cube_faces)));
        const std::string texture = dir_.file("tex.chunky");
        test::write_file(texture, std::string(envmapsize, '\x2a'));
        std::strcpy(t_.viewer.settings.vars.envmapname, texture.c_str());
    }
    test::TempDir dir_;
    std::string object_;
    test::TestViewer t_;
};

TEST_F(LoadScene, PreparesTheObjectAndMakesTheFirstProjection) {
    Viewer& viewer = t_.viewer;
    Status status = load_scene(viewer, object_.c_str());
    ASSERT_FALSE(status.failed()) << status.message() << status.detail();
    const SceneData& scene = viewer.renderer.scene;
    const float s = static_cast<float>(110.0 / std::sqrt(3.0));
    EXPECT_EQ(scene.lwopoints2[7].x, -s);
    EXPECT_EQ(scene.lwopoints2[7].y, s);
    EXPECT_EQ(scene.lwopoints2[7].z, s);
    expect_sound_preparation(scene, true);

    // The first projection and the light are in place: at the start angles
    // (pi, pi, 0) a point (x, y, z) turns to about (-x, -y, z).
    for (int32_t i = 0; i < 8; ++i) {
        const Float3& p = scene.lwopoints2[i];
        Float3 expected = project_point({-p.x, -p.y, p.z}, 320, 256);
        EXPECT_NEAR(scene.lwopoints3[i].x, expected.x, 2e-3);
        EXPECT_NEAR(scene.lwopoints3[i].y, expected.y, 2e-3);
        EXPECT_NEAR(scene.lwopoints3[i].z, expected.z, 2e-3);
    }
    EXPECT_EQ(viewer.renderer.light.light_rot.x, -1.0f);
    EXPECT_EQ(viewer.renderer.light.light_rot.y, -1.0f);
    EXPECT_EQ(viewer.renderer.light.light_rot.z, 3.0f);

    // The texture named in the settings, without a requester.
    ASSERT_NE(viewer.renderer.texture.envmapbuf, nullptr);
    EXPECT_EQ(viewer.renderer.texture.envmapbuf.get()[0], 0x2a);
    EXPECT_EQ(viewer.renderer.texture.envmapbuf.get()[envmapsize - 1], 0x2a);
    EXPECT_EQ(t_.host.counters().file_requests, 0u);

    // The dot tables are made.
    ASSERT_NE(viewer.renderer.dot_sprite, nullptr);
    EXPECT_EQ(viewer.renderer.dots.dot_sprite, viewer.renderer.dot_sprite.get());
    std::vector<uint8_t> sprite(dot_sprite_bytes);
    make_dot_sprite(sprite.data());
    EXPECT_EQ(std::memcmp(viewer.renderer.dots.dot_sprite, sprite.data(), sprite.size()), 0);
    std::vector<float> sines(sine_table_size);
    make_sine_table(sines.data());
    EXPECT_EQ(std::memcmp(viewer.renderer.dots.sine_table, sines.data(), sines.size() * sizeof(float)), 0);
}

// Before the display opens, the size it will open with; once it is open, the
// size of its frame buffers, whatever the settings say since.
TEST_F(LoadScene, FirstProjectionHasTheSizeOfTheDisplay) {
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "display open" : "display closed");
        test::TestViewer t;
        Viewer& viewer = t.viewer;
        std::strcpy(viewer.settings.vars.envmapname, t_.viewer.settings.vars.envmapname);
        viewer.settings.vars.width = 640;
        viewer.settings.vars.height = 512;
        if (open) {
            Status opened = open_display(viewer);
            ASSERT_FALSE(opened.failed()) << opened.message() << opened.detail();
            viewer.settings.vars.width = 320;
            viewer.settings.vars.height = 256;
        }
        Status status = load_scene(viewer, object_.c_str());
        ASSERT_FALSE(status.failed()) << status.message() << status.detail();
        double a[3];
        object_angles(ViewAngles{}, a);
        const Rotation rotation = rotation_for(a[0], a[1], a[2]);
        for (int32_t i = 0; i < 8; ++i) {
            Float3 rotated;
            rotate_vec(rotation, viewer.renderer.scene.lwopoints2[i], rotated);
            const Float3 expected = project_point(rotated, 640, 512);
            EXPECT_EQ(viewer.renderer.scene.lwopoints3[i].x, expected.x);
            EXPECT_EQ(viewer.renderer.scene.lwopoints3[i].y, expected.y);
            EXPECT_EQ(viewer.renderer.scene.lwopoints3[i].z, expected.z);
        }
    }
}

}  // namespace
