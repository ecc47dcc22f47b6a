// The page's staging of the fan table in WebAssembly SIMD (fan_stage_wasm.h)
// stages what the one-triangle loop of the passes stages: the same
// triangles, faced and tested against the band's rows alike, in the same
// order, with the same polygon, vertex numbers, columns and rows. Polygon
// streams of every fan length (so that polygons continue across the table's
// groups, and tables end inside a group), points with awkward values (NaN,
// equal rows, rows on the band's edges, zero areas), every facing mode,
// bands of every kind, and staging cut short by the room left. Built with
// Emscripten and run in node by wide_paths.sh; the exit code says whether
// everything matched.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "render/fan_stage_wasm.h"
#include "render/fan_table.h"
#include "scene/scene.h"

namespace {

struct Staged {
    uint32_t polygon;
    int32_t vertex[3];
    float x[3], y[3];
};

bool same(const Staged& a, const Staged& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The one-triangle loop: faced (a triangle that continues its polygon takes
// the outcome of the one before) and not wholly above or below the rows.
std::vector<Staged> one_at_a_time(const FanTable& fans, const Float3* points, bool all_drawn, bool draw_front,
                                  bool draw_back, float top, float end) {
    std::vector<Staged> out;
    bool last_faced = false;
    for (int64_t t = 0; t < fans.count(); ++t) {
        const uint16_t a = fans.corner(0)[t], b = fans.corner(1)[t], c = fans.corner(2)[t];
        const Float3 &p1 = points[a], &p2 = points[b], &p3 = points[c];
        const bool continued = (fans.continues()[t / FanTable::group] >> (t % FanTable::group)) & 1;
        const bool front = (p2.x - p1.x) * (p3.y - p1.y) > (p2.y - p1.y) * (p3.x - p1.x);
        const bool faced = continued ? last_faced : all_drawn || (front ? draw_front : draw_back);
        last_faced = faced;
        const bool outside = (p1.y < top && p2.y < top && p3.y < top) || (p1.y >= end && p2.y >= end && p3.y >= end);
        if (faced && !outside) out.push_back({fans.polygon()[t], {a, b, c}, {p1.x, p2.x, p3.x}, {p1.y, p2.y, p3.y}});
    }
    return out;
}

// The lanes, room at a time: what each call stages is taken out and the
// staging goes on from where it stopped.
std::vector<Staged> in_lanes(const FanTable& fans, const Float3* points, bool all_drawn, bool draw_front,
                             bool draw_back, float top, float end, int room) {
    constexpr int spare = FanTable::group;
    std::vector<uint32_t> polygon(room + spare);
    std::vector<int32_t> vertex[3];
    std::vector<float> x[3], y[3];
    for (int k = 0; k < 3; ++k) {
        vertex[k].assign(room + spare, 0);
        x[k].assign(room + spare, 0.0f);
        y[k].assign(room + spare, 0.0f);
    }
    const fan_stage::Staging staging{polygon.data(),
                                     {vertex[0].data(), vertex[1].data(), vertex[2].data()},
                                     {x[0].data(), x[1].data(), x[2].data()},
                                     {y[0].data(), y[1].data(), y[2].data()}};
    std::vector<Staged> out;
    bool last_faced = false;
    for (int64_t next = 0; next < fans.count();) {
        int staged = 0;
        next = fan_stage::stage_groups(fans, points, all_drawn || draw_front, all_drawn || draw_back, last_faced, top,
                                       end, next, staged, room, staging);
        for (int s = 0; s < staged; ++s)
            out.push_back({polygon[s],
                           {vertex[0][s], vertex[1][s], vertex[2][s]},
                           {x[0][s], x[1][s], x[2][s]},
                           {y[0][s], y[1][s], y[2][s]}});
    }
    return out;
}

// A polygon stream of count polygons of 0 .. 9 corners (the long ones often)
// over vertices points, each record its count, corners and a surface word.
void make_stream(SceneData& scene, int polygons, int points, std::mt19937& random) {
    std::vector<uint16_t> words;
    std::uniform_int_distribution<int> corners(0, 9), vertex(0, points - 1);
    for (int p = 0; p < polygons; ++p) {
        const int n = corners(random);
        words.push_back(static_cast<uint16_t>(n));
        for (int i = 0; i < n; ++i) words.push_back(static_cast<uint16_t>(vertex(random)));
        words.push_back(1);
    }
    scene.lwopolys.reset(static_cast<uint16_t*>(std::malloc(words.size() * sizeof(uint16_t) + 2)));
    std::memcpy(scene.lwopolys.get(), words.data(), words.size() * sizeof(uint16_t));
    scene.polssize = static_cast<int32_t>(words.size() * 2);
}

// Points on a frame of 320 x 256, with rows on whole numbers (the band's
// edges) and repeated ones, and some NaN, infinite or far off.
std::vector<Float3> make_points(int count, std::mt19937& random) {
    std::uniform_real_distribution<float> column(-20.0f, 340.0f), row(-20.0f, 276.0f);
    std::uniform_int_distribution<int> kind(0, 15), whole(0, 256);
    std::vector<Float3> points(count);
    for (Float3& p : points) {
        p = Float3{column(random), row(random), 100.0f};
        switch (kind(random)) {
            case 0: p.y = static_cast<float>(whole(random)); break;
            case 1: p.x = std::numeric_limits<float>::quiet_NaN(); break;
            case 2: p.y = std::numeric_limits<float>::quiet_NaN(); break;
            case 3: p.y = -std::numeric_limits<float>::infinity(); break;
            case 4: p = points[0]; break;
            case 5: p.x = 1e30f; break;
            default: break;
        }
    }
    return points;
}

}  // namespace

int main() {
    std::mt19937 random(17);
    int differences = 0;
    long compared = 0;
    int tables = 0;
    struct Band {
        float top, end;
    };
    const Band bands[] = {{6.0f, 251.0f}, {0.0f, 256.0f}, {100.0f, 101.0f}, {37.0f, 90.0f}, {300.0f, 310.0f}};
    const int rooms[] = {256, 8, 13, 64};
    for (int polygons : {0, 1, 2, 3, 5, 17, 40, 200, 1000}) {
        for (int repeat = 0; repeat < 4; ++repeat, ++tables) {
            const int point_count = 3 + static_cast<int>(random() % 300);
            SceneData scene;
            make_stream(scene, polygons, point_count, random);
            const std::vector<Float3> points = make_points(point_count, random);
            FanTable fans;
            if (!fans.build(scene)) {
                std::printf("the fan table was not built\n");
                return 1;
            }
            for (int mode = 0; mode < 4; ++mode) {
                const bool all_drawn = mode == 0, draw_front = mode == 1 || mode == 3, draw_back = mode == 2;
                for (const Band& band : bands) {
                    const std::vector<Staged> want =
                        one_at_a_time(fans, points.data(), all_drawn, draw_front, draw_back, band.top, band.end);
                    for (int room : rooms) {
                        const std::vector<Staged> got =
                            in_lanes(fans, points.data(), all_drawn, draw_front, draw_back, band.top, band.end, room);
                        ++compared;
                        bool equal = got.size() == want.size();
                        for (std::size_t i = 0; equal && i < got.size(); ++i) equal = same(got[i], want[i]);
                        if (!equal && differences++ < 10)
                            std::printf("%d polygons, facing mode %d, rows %g .. %g, room %d: %zu staged, %zu wanted\n",
                                        polygons, mode, band.top, band.end, room, got.size(), want.size());
                    }
                }
            }
        }
    }
    std::printf("fan table staged in lanes against one at a time: %d of %ld stagings differ (%d tables)\n",
                differences, compared, tables);
    return differences == 0 ? 0 : 1;
}
