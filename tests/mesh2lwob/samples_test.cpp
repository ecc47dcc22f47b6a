// The shipped data: the sample objects and the default environment map, and
// the generator that makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lwob_fixture.h"

namespace {

using lwob_test::Read;
using lwob_test::read_lwob;

std::string data_dir() { return test::source_dir() + "/data"; }

std::vector<std::string> sample_objects() {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(data_dir() + "/objects", ignored))
        if (e.path().extension() == ".lwo") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SamplesTest, EverySampleIsAClosedOutwardFacingObject) {
    std::vector<std::string> names = sample_objects();
    for (const char* wanted : {"torus_knot.lwo", "sphere.lwo", "cube.lwo", "torus.lwo"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Read r = read_lwob(data_dir() + "/objects/" + name);
        ASSERT_EQ(r.error, "");
        ASSERT_FALSE(r.polygons.empty());
        for (const auto& poly : r.polygons) {
            EXPECT_GE(poly.size(), 3u);
            for (uint16_t i : poly) ASSERT_LT(i, r.object.points.size());
        }
        EXPECT_EQ(std::count(r.surfaces.begin(), r.surfaces.end(), 1), static_cast<long>(r.surfaces.size()));
        // Closed: every edge is used once in each direction. Outward: the
        // enclosed volume comes out positive.
        std::map<std::pair<int, int>, int> edges;
        for (const auto& poly : r.polygons)
            for (std::size_t k = 0; k < poly.size(); ++k) ++edges[{poly[k], poly[(k + 1) % poly.size()]}];
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
        }
        EXPECT_GT(lwob_test::signed_volume6(r), 0.0);
    }
}

TEST(SamplesTest, TorusKnotIsSmoothAndOfAFewThousandPolygons) {
    Read r = read_lwob(data_dir() + "/objects/torus_knot.lwo");
    ASSERT_EQ(r.error, "");
    EXPECT_GE(r.polygons.size(), 2000u);
    EXPECT_LE(r.polygons.size(), 6000u);
    // Smooth shading needs shared corners: every point belongs to four quads.
    std::vector<int> uses(r.object.points.size());
    for (const auto& poly : r.polygons)
        for (uint16_t i : poly) ++uses[i];
    EXPECT_EQ(std::count(uses.begin(), uses.end(), 4), static_cast<long>(uses.size()));
}

TEST(SamplesTest, CubeShowsOneFaceInTheStartView) {
    Read r = read_lwob(data_dir() + "/objects/cube.lwo");
    ASSERT_EQ(r.error, "");
    std::vector<bool> front = lwob_test::front_in_start_view(r);
    EXPECT_EQ(std::count(front.begin(), front.end(), true), 1);
}

TEST(SamplesTest, EverySampleShowsInTheViewer) {
    for (const std::string& name : sample_objects()) {
        SCOPED_TRACE(name);
        test::TempDir runtime, config;
        std::filesystem::create_directories(runtime.path() + "/ombix");
        test::write_file(runtime.path() + "/ombix/Ombix.vars", "gammas: 1.0 1.0 1.0\n");
        auto r = test::run_child({test::build_dir() + "/tests/ombix-headless", data_dir() + "/objects/" + name},
                                 {{"XDG_RUNTIME_DIR", runtime.path()}, {"XDG_CONFIG_HOME", config.path()}});
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("number of frames: 1\n"), std::string::npos) << r.out;
    }
}

TEST(SamplesTest, EnvironmentMapLooksLikePolishedMetal) {
    std::string map = test::read_file(data_dir() + "/Ombix_envmap.chunky");
    ASSERT_EQ(map.size(), 65536u);
    auto texel = [&](int u, int v) { return static_cast<uint8_t>(map[(v + 128) * 256 + (u + 128)]); };
    // The viewer looks texels up with the rotated normal, which points into
    // the object: the lower half of the image lights the upper half of an
    // object. Sky below, dark ground above, the highlight lower right, so
    // that objects look lit from above left like the light of the shaded
    // styles.
    long sky = 0, ground = 0;
    for (int u = -60; u < 60; ++u)
        for (int v = 20; v < 100; ++v) {
            sky += texel(u, v);
            ground += texel(u, -v);
        }
    EXPECT_GT(sky, 2 * ground);
    int best = 0, best_u = 0, best_v = 0;
    for (int v = -123; v <= 123; ++v)
        for (int u = -123; u <= 123; ++u)
            if (texel(u, v) > best) {
                best = texel(u, v);
                best_u = u;
                best_v = v;
            }
    EXPECT_EQ(best, 255);
    EXPECT_GT(best_u, 0);
    EXPECT_GT(best_v, 0);
    // A soft horizon: across the middle row the values change by steps, not
    // in one jump from ground to sky.
    for (int v = -20; v < 20; ++v) EXPECT_LT(std::abs(texel(-60, v + 1) - texel(-60, v)), 40) << v;
}

TEST(SamplesTest, GeneratorMakesExactlyTheShippedFiles) {
    std::string generator = test::build_dir() + "/gen-data";
    ASSERT_TRUE(test::file_exists(generator)) << generator << " was not built";
    test::TempDir out;
    auto r = test::run_child({generator, out.path()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> files = {"Ombix_envmap.chunky"};
    for (const std::string& name : sample_objects()) files.push_back("objects/" + name);
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(test::file_exists(out.file(f)));
        EXPECT_TRUE(test::read_file(out.file(f)) == test::read_file(data_dir() + "/" + f)) << "differs";
    }
    // And it made nothing that is not shipped.
    std::size_t made = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out.path())) made += e.is_regular_file();
    EXPECT_EQ(made, files.size());
}

}  // namespace
