// The polygon passes: walk, facing test, fan, per-style corner data, lighting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "render/context.h"
#include "render/fan_table.h"
#include "render/passes.h"
#include "render/raster.h"
#include "render/render_fixture.h"
#include "scene/texture.h"

namespace {

using rtest::Frame;
using rtest::SceneSetup;

using Pass = void (*)(RenderContext& frame);

class PassesTest : public rtest::RenderTest {
protected:
    // One pass over the scene into frame.
    void run(Pass pass, Frame& frame) {
        RenderContext context = this->context(frame);
        pass(context);
    }
};

// Screen points: 0..3 a clockwise square on the screen (rows grow downwards),
// 4..6 three points on one row.
const std::vector<Float3> screen_points = {
    {20, 20, 100}, {100, 20, 120}, {100, 90, 140}, {20, 90, 110},
    {20, 40, 100}, {60, 40, 100},  {100, 40, 100},
};

TEST_F(PassesTest, FacingTest) {
    struct Case {
        std::vector<uint16_t> polygon;
        int32_t doubleside, flipped;
        bool drawn;
    };
    const std::vector<uint16_t> clockwise = {0, 1, 2};
    const std::vector<uint16_t> counter = {0, 2, 1};
    // First triangle of zero area (4, 5, 6), the rest of the fan has area.
    const std::vector<uint16_t> flat_first = {4, 5, 6, 2};
    const Case cases[] = {
        {clockwise, 0, 0, true},  {clockwise, 0, 1, false}, {clockwise, 1, 0, true},  {clockwise, 1, 1, true},
        {counter, 0, 0, false},   {counter, 0, 1, true},    {counter, 1, 0, true},    {counter, 1, 1, true},
        {flat_first, 0, 0, false}, {flat_first, 0, 1, true}, {flat_first, 1, 0, true},
    };
    Frame frame(160, 128);
    for (const Case& c : cases) {
        install_scene(SceneSetup{screen_points, {}, {}, {c.polygon}});
        flags.doubleside = c.doubleside;
        flags.flipped = c.flipped;
        frame.clear();
        run(draw_zlight, frame);
        EXPECT_EQ(frame.lit_pixels() > 0, c.drawn)
            << "polygon starting " << c.polygon[0] << "," << c.polygon[1] << "," << c.polygon[2]
            << " doubleside " << c.doubleside << " flipped " << c.flipped;
    }
}

// A polygon is its fan (P1, P2, P3), (P1, P3, P4), ...: the pass gives the same
// buffers as the fan's triangles handed to the filler one by one.
TEST_F(PassesTest, FanTriangulation) {
    const std::vector<Float3> points = {
        {30, 20, 100}, {110, 30, 130}, {120, 80, 150}, {60, 110, 90}, {20, 70, 200},
    };
    for (const std::vector<uint16_t>& polygon :
         {std::vector<uint16_t>{0, 1, 2}, std::vector<uint16_t>{0, 1, 2, 3}, std::vector<uint16_t>{0, 1, 2, 3, 4},
          std::vector<uint16_t>{0, 1, 3, 2, 4}}) {
        Frame frame(160, 128);
        install_scene(SceneSetup{points, {}, {}, {polygon}});
        flags.doubleside = 1;
        run(draw_zlight, frame);
        const auto pass_pixels = frame.pixels();
        const auto pass_depths = frame.depths();
        frame.clear();
        for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
            DepthTriangle t;
            const uint16_t corner[3] = {polygon[0], polygon[i], polygon[i + 1]};
            for (int k = 0; k < 3; ++k) t.v[k] = {points[corner[k]].x, points[corner[k]].y, points[corner[k]].z};
            fill_depthlit(frame.target(), t);
        }
        EXPECT_EQ(pass_pixels, frame.pixels()) << polygon.size() << " corners";
        EXPECT_EQ(pass_depths, frame.depths()) << polygon.size() << " corners";
        EXPECT_GT(frame.lit_pixels(), 1000);
    }
}

// The walk stages its triangles, passes over those that draw nothing, and
// stops testing for that while nearly all draw: whatever it passes over, the
// frame is the plain filler's, triangle by triangle in stream order. Runs of
// tiny triangles, of large ones (where the test is left off for a while) and
// of awkward corners (NaN, infinities, huge values, rows on whole numbers)
// follow each other.
TEST_F(PassesTest, StagedWalkDrawsWhatThePlainFillerDraws) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float awkward[] = {nan, inf, -inf, 3e9f, -3e9f, 1e30f, 0.0f, -0.5f, 6.0f, 7.0f, 40.0f, 122.0f, 160.0f};
    uint32_t state = 99u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const auto between = [&](float low, float high) {
        return low + (high - low) * static_cast<float>(next() % 65536) / 65536.0f;
    };
    SceneSetup scene;
    const auto triangle = [&](float reach, bool odd) {
        const float x = between(-10.0f, 170.0f), y = between(-5.0f, 133.0f);
        for (int k = 0; k < 3; ++k) {
            Float3 p{x + between(-reach, reach), y + between(-reach, reach), between(10.0f, 200.0f)};
            if (odd && next() % 5 == 0) p.x = awkward[next() % std::size(awkward)];
            if (odd && next() % 5 == 0) p.y = awkward[next() % std::size(awkward)];
            if (odd && next() % 4 == 0) p.y = std::floor(p.y);
            scene.points3.push_back(p);
        }
        const uint16_t first = static_cast<uint16_t>(scene.points3.size() - 3);
        scene.polygons.push_back({first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
    };
    for (int run = 0; run < 3; ++run) {
        for (int i = 0; i < 700; ++i) triangle(1.0f, false);
        for (int i = 0; i < 2500; ++i) triangle(30.0f, false);
        for (int i = 0; i < 700; ++i) triangle(next() % 2 ? 1.0f : 20.0f, true);
    }
    install_scene(scene);
    flags.doubleside = 1;
    Frame frame(160, 128);
    run(draw_zlight, frame);
    const auto pass_pixels = frame.pixels();
    const auto pass_depths = frame.depths();
    frame.clear();
    for (const std::vector<uint16_t>& polygon : scene.polygons) {
        DepthTriangle t;
        for (int k = 0; k < 3; ++k) {
            const Float3& p = scene.points3[polygon[k]];
            t.v[k] = {p.x, p.y, p.z};
        }
        fill_depthlit(frame.target(), t);
    }
    EXPECT_EQ(pass_pixels, frame.pixels());
    EXPECT_EQ(pass_depths, frame.depths());
    EXPECT_GT(frame.lit_pixels(), 5000);
    EXPECT_TRUE(frame.guards_intact());
}

// Without the fan table, runs of triangle records are faced without reading
// each record's count first: a stream of such runs (of every length, across batches and at the
// stream's end) between quadrilaterals, pentagons and short records draws
// what the same polygons draw with a record of no corners after each, which
// leaves no run at all. Both facings, two styles.
TEST_F(PassesTest, RunsOfTrianglesDrawAsSinglePolygons) {
    rtest::Sequence random{31u};
    SceneSetup mixed, single;
    for (int i = 0; i < 900; ++i) {
        const float x = random.between(-5.0f, 165.0f), y = random.between(0.0f, 128.0f);
        const float reach = random.next() % 3 == 0 ? 12.0f : 1.5f;
        for (int k = 0; k < 5; ++k)
            mixed.points3.push_back({x + random.between(-reach, reach), y + random.between(-reach, reach),
                                     random.between(10.0f, 200.0f)});
    }
    uint16_t polygon = 0;
    while (polygon < 900) {
        const uint32_t kind = random.next() % 8;
        const int triangles = kind < 5 ? 1 + static_cast<int>(random.next() % 20) : 1;
        for (int t = 0; t < triangles && polygon < 900; ++t, ++polygon) {
            const uint16_t first = static_cast<uint16_t>(polygon * 5);
            const int corners = kind < 5 ? 3 : kind == 5 ? 4 : kind == 6 ? 5 : static_cast<int>(random.next() % 3);
            std::vector<uint16_t> record;
            for (int c = 0; c < corners; ++c) record.push_back(static_cast<uint16_t>(first + c));
            mixed.polygons.push_back(record);
            single.polygons.push_back(record);
            single.polygons.push_back({});
        }
    }
    // Triangles to the stream's last record.
    for (uint16_t t = 0; t < 12; ++t)
        for (SceneSetup* setup : {&mixed, &single})
            setup->polygons.push_back({static_cast<uint16_t>(5 * t), static_cast<uint16_t>(5 * t + 1),
                                       static_cast<uint16_t>(5 * t + 2)});
    single.points3 = mixed.points3;
    // The runs are the stream walk's, without the fan table.
    use_fan_table = false;
    for (Pass pass : {static_cast<Pass>(draw_zlight), static_cast<Pass>(draw_lightsourced)}) {
        for (int flipped = 0; flipped < 2; ++flipped) {
            Frame frame(160, 128);
            install_scene(single);
            flags.flipped = flipped;
            run(pass, frame);
            const auto expected_pixels = frame.pixels();
            const auto expected_depths = frame.depths();
            frame.clear();
            install_scene(mixed);
            run(pass, frame);
            EXPECT_EQ(frame.pixels(), expected_pixels) << "flipped " << flipped;
            EXPECT_EQ(frame.depths(), expected_depths) << "flipped " << flipped;
            EXPECT_GT(frame.lit_pixels(), 3000);
        }
    }
}

// The fan table lists every polygon's fan in stream order, with where its
// polygon's corners begin and which triangles continue a polygon; records of
// fewer than three corners have none; the places up to a whole group name
// vertex 0 and continue nothing.
TEST(FanTable, ListsTheFansInStreamOrder) {
    rtest::RenderState state;
    state.install_scene(SceneSetup{screen_points, {}, {}, {{0, 1, 2, 3}, {}, {5, 6}, {4, 5, 6}, {3, 2, 1, 0, 4, 5}}});
    const FanTable& fans = state.renderer.fans;
    ASSERT_TRUE(fans.built());
    ASSERT_EQ(fans.count(), 7);
    // Records: 0 (four corners) at word 0, 1 (none) at 6, 2 (two) at 8,
    // 3 (three) at 12, 4 (six) at 17.
    const uint16_t expected[7][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {3, 2, 1}, {3, 1, 0}, {3, 0, 4}, {3, 4, 5}};
    const uint32_t starts[7] = {1, 1, 13, 18, 18, 18, 18};
    for (int t = 0; t < 7; ++t) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(fans.corner(k)[t], expected[t][k]) << "triangle " << t;
        EXPECT_EQ(fans.polygon()[t], starts[t]) << "triangle " << t;
    }
    EXPECT_EQ(fans.continues()[0], 0b1110010);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(fans.corner(k)[7], 0);
    state.install_scene(SceneSetup{screen_points, {}, {}, {{1, 2}, {}}});
    EXPECT_TRUE(fans.built());
    EXPECT_EQ(fans.count(), 0);
}

// Read from the fan table, the passes draw what the stream walk draws, pixel
// for pixel and depth for depth: fans of every length across the table's
// groups and the stage's batches, records too short to draw, awkward corners
// (NaN, infinities, huge values), every facing, whole frames and bands.
TEST_F(PassesTest, TheFanTableDrawsWhatTheStreamDraws) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float awkward[] = {nan, inf, -inf, 3e9f, -3e9f, 0.0f, 6.0f, 40.0f, 122.0f};
    rtest::Sequence random{77u};
    SceneSetup setup;
    while (setup.points3.size() < 12000) {
        const uint32_t kind = random.next() % 10;
        const int corners = kind < 5   ? 3
                            : kind < 8 ? 4 + static_cast<int>(random.next() % 17)
                                       : static_cast<int>(random.next() % 3);
        const float x = random.between(-20.0f, 180.0f), y = random.between(-20.0f, 148.0f);
        const float reach = random.next() % 4 == 0 ? 25.0f : 2.0f;
        std::vector<uint16_t> polygon;
        for (int c = 0; c < corners; ++c) {
            Float3 p{x + random.between(-reach, reach), y + random.between(-reach, reach),
                     random.between(10.0f, 200.0f)};
            if (random.next() % 40 == 0) p.x = awkward[random.next() % std::size(awkward)];
            if (random.next() % 40 == 0) p.y = awkward[random.next() % std::size(awkward)];
            polygon.push_back(static_cast<uint16_t>(setup.points3.size()));
            setup.points3.push_back(p);
        }
        setup.polygons.push_back(polygon);
    }
    setup.normals3 = setup.points3;
    for (Float3& n : setup.normals3) n = Float3{n.x - 80.0f, n.y - 64.0f, 40.0f};
    install_scene(setup);
    // The Gouraud band takes every intensity filled.
    vertex_intensities(light.light_rot, scene.lwonormals3, scene.lwofis, 0, scene.vertex_count());
    install_texture([](int32_t i) { return static_cast<uint8_t>(i * 7 + (i >> 8)); });
    using BandPass = void (*)(RenderContext& frame, const PassBand& band);
    const BandPass passes[] = {draw_zlight, draw_lightsourced, draw_phong, draw_envmap};
    const RowBand bands[] = {RowBand{0, 128}, RowBand{37, 41}, RowBand{90, 128}};
    for (int p = 0; p < static_cast<int>(std::size(passes)); ++p) {
        for (const auto& [doubleside, flipped] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}}) {
            for (const RowBand rows : bands) {
                flags.doubleside = doubleside;
                flags.flipped = flipped;
                Frame table_frame(160, 128), stream_frame(160, 128);
                use_fan_table = true;
                RenderContext table = context(table_frame);
                passes[p](table, PassBand{rows, nullptr, nullptr, 0});
                use_fan_table = false;
                RenderContext stream = context(stream_frame);
                passes[p](stream, PassBand{rows, nullptr, nullptr, 0});
                const std::string what = "pass " + std::to_string(p) + " doubleside " + std::to_string(doubleside) +
                                         " flipped " + std::to_string(flipped) + " rows " +
                                         std::to_string(rows.begin) + ".." + std::to_string(rows.end);
                EXPECT_EQ(table_frame.pixels(), stream_frame.pixels()) << what;
                EXPECT_EQ(table_frame.depths(), stream_frame.depths()) << what;
                EXPECT_GT(table_frame.lit_pixels(), rows.end - rows.begin < 10 ? 100 : 1000) << what;
                EXPECT_TRUE(table_frame.guards_intact()) << what;
            }
        }
    }
}

// Records of one or two corners are skipped, and the walk goes on after them.
TEST_F(PassesTest, ShortPolygonsAreSkipped) {
    Frame frame(160, 128);
    install_scene(SceneSetup{screen_points, {}, {}, {{0, 1, 2}}});
    run(draw_zlight, frame);
    const auto expected = frame.pixels();
    frame.clear();
    install_scene(SceneSetup{screen_points, {}, {}, {{3}, {0, 2}, {0, 1, 2}, {}}});
    run(draw_zlight, frame);
    EXPECT_EQ(frame.pixels(), expected);
    EXPECT_TRUE(frame.guards_intact());
}

TEST_F(PassesTest, FaceIntensity) {
    // light_rot starts as (-1, -1, 3).
    const Float3& l = light.light_rot;
    const Float3 p{20, 20, 100}, q{100, 20, 100}, r{20, 90, 100};
    EXPECT_NEAR(face_intensity(l, p, q, r), 233.04, 0.005);
    EXPECT_EQ(static_cast<int>(face_intensity(l, p, q, r)), 233);
    EXPECT_EQ(face_intensity(l, p, r, q), 25.0f) << "the same triangle in the opposite order";
    EXPECT_EQ(face_intensity(l, p, p, p), 25.0f) << "zero area counts as turned away";
}

TEST_F(PassesTest, VertexIntensity) {
    struct Case {
        Float3 normal;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {{0, 0, 123}, 233.04, 0.005},
        {{1, 1, 3}, 255.0, 0.0},
        {{41, 41, 123}, 255.0, 0.001},
        {{-1, -1, 3}, 171.36, 0.005},
        {{0, 0, -123}, 25.0, 0.0},
        {{0, 0, 0}, 25.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(vertex_intensity(light.light_rot, c.normal), c.expected, c.tolerance)
            << c.normal.x << "," << c.normal.y << "," << c.normal.z;
    // The light's first two components are negated for vertices, not faces.
    light.light_rot = {1, 1, 3};
    EXPECT_NEAR(vertex_intensity(light.light_rot, {-1, -1, 3}), 255.0, 0.001);
}

// In the light-sourced style every triangle of a polygon, also a non-planar
// one, gets the colour of its first triangle.
TEST_F(PassesTest, LightsourcedColourPerPolygon) {
    Frame frame(160, 128);
    // The first triangle has constant depth, the second does not.
    const std::vector<Float3> points = {{20, 20, 100}, {100, 20, 100}, {100, 90, 100}, {20, 90, 40}};
    install_scene(SceneSetup{points, {}, {}, {{0, 1, 2, 3}}});
    run(draw_lightsourced, frame);
    const Float3& l = light.light_rot;
    const uint8_t colour = static_cast<uint8_t>(face_intensity(l, points[0], points[1], points[2]));
    EXPECT_EQ(colour, 233);
    EXPECT_NE(static_cast<uint8_t>(face_intensity(l, points[0], points[2], points[3])), colour);
    int64_t drawn = 0;
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 160; ++x)
            if (frame.depth(x, y)) {
                ++drawn;
                ASSERT_EQ(frame.pixel(x, y), colour) << x << "," << y;
            }
    EXPECT_GT(drawn, 4000);
}

// Each vertex's intensity is computed once per frame and shared; an entry that
// is not -1 is used as it stands.
TEST_F(PassesTest, PhongUsesTheIntensityCache) {
    Frame frame(160, 128);
    const std::vector<Float3> normals = {{0, 0, 123}, {1, 1, 3}, {-1, -1, 3}, {0, 0, -5}, {7, 7, 7}};
    std::vector<Float3> points = screen_points;
    points.resize(5);
    install_scene(SceneSetup{points, {}, normals, {{0, 1, 2}, {0, 2, 3}}});
    scene.lwofis[2] = 100.0f;
    run(draw_phong, frame);
    const Float3& l = light.light_rot;
    EXPECT_EQ(scene.lwofis[0], vertex_intensity(l, normals[0]));
    EXPECT_EQ(scene.lwofis[1], vertex_intensity(l, normals[1]));
    EXPECT_EQ(scene.lwofis[2], 100.0f);
    EXPECT_EQ(scene.lwofis[3], vertex_intensity(l, normals[3]));
    EXPECT_EQ(scene.lwofis[4], -1.0f) << "a vertex of no polygon is never computed";

    // The same picture as the fan drawn with the cached intensities.
    const auto pass_pixels = frame.pixels();
    frame.clear();
    const uint16_t tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& tri : tris) {
        RasterTriangle t{};
        for (int k = 0; k < 3; ++k) {
            t.v[k] = {points[tri[k]].x, points[tri[k]].y, points[tri[k]].z};
            t.intensity[k] = scene.lwofis[tri[k]];
        }
        fill_gouraud(frame.target(), t);
    }
    EXPECT_EQ(pass_pixels, frame.pixels());
}

// Texture coordinates: x and y of the rotated normal (envmap) or of the
// object-space point (texture map).
TEST_F(PassesTest, TextureCoordinateSources) {
    install_texture([](int32_t i) { return static_cast<uint8_t>((i * 7 + (i >> 8)) | 1); });
    std::vector<Float3> points = screen_points;
    points.resize(4);
    const std::vector<Float3> object(4, Float3{-3, 9, 50});
    const std::vector<Float3> normals(4, Float3{5, -7, 100});
    struct Case {
        Pass pass;
        int32_t u, v;
    };
    for (const Case& c : {Case{draw_envmap, 5, -7}, Case{draw_texturemap, -3, 9}}) {
        Frame frame(160, 128);
        install_scene(SceneSetup{points, object, normals, {{0, 1, 2, 3}}});
        run(c.pass, frame);
        const uint8_t texel = texture[32896 + c.u + 256 * c.v];
        int64_t drawn = 0;
        for (int32_t y = 0; y < 128; ++y)
            for (int32_t x = 0; x < 160; ++x)
                if (frame.depth(x, y)) {
                    ++drawn;
                    ASSERT_EQ(frame.pixel(x, y), texel) << x << "," << y;
                }
        EXPECT_GT(drawn, 4000);
    }
}

}  // namespace
