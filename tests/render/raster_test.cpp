// The triangle fillers: scan conversion, depth test and pixel rules.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "render/raster.h"
#include "render/raster_scan.h"
#include "render/render_fixture.h"
#include "render/row_band.h"
#include "render/small_triangles.h"
#include "scene/texture.h"

namespace {

using rtest::Frame;

DepthTriangle depth_triangle(RasterVertex a, RasterVertex b, RasterVertex c) { return DepthTriangle{{a, b, c}}; }

RasterTriangle raster_triangle(RasterVertex a, RasterVertex b, RasterVertex c) {
    RasterTriangle t{};
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    return t;
}

// Columns drawn in each row, as [first, last] or empty.
struct RowSpan {
    int32_t first = -1, last = -1;
    int32_t count = 0;
};

std::vector<RowSpan> spans(const Frame& frame) {
    std::vector<RowSpan> rows(frame.height());
    for (int32_t y = 0; y < frame.height(); ++y) {
        for (int32_t x = 0; x < frame.width(); ++x) {
            if (frame.depth(x, y) == 0) continue;
            if (rows[y].count == 0) rows[y].first = x;
            rows[y].last = x;
            ++rows[y].count;
        }
    }
    return rows;
}

int64_t drawn_pixels(const Frame& frame) {
    int64_t count = 0;
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x) count += frame.depth(x, y) != 0;
    return count;
}

class RasterTest : public rtest::RenderTest {};

TEST_F(RasterTest, ConversionSaturatesAndTruncates) {
    struct Case {
        float in;
        int32_t out;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, 0},
        {1.9f, 1},
        {-1.9f, -1},
        {-0.5f, 0},
        {2147483520.0f, 2147483520},  // largest float below 2^31
        {2147483648.0f, INT32_MAX},
        {1e30f, INT32_MAX},
        {inf, INT32_MAX},
        {-2147483648.0f, INT32_MIN},
        {-1e30f, INT32_MIN},
        {-inf, INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(to_fixed_sat(c.in), c.out) << c.in;
}

TEST_F(RasterTest, FlatTopTriangle) {
    Frame frame(320, 256);
    DepthTriangle t = depth_triangle({100, 100, 100}, {110, 100, 100}, {100, 110, 100});
    fill_depthlit(frame.target(), t);
    const auto rows = spans(frame);
    EXPECT_EQ(rows[100].count, 0);
    for (int32_t r = 101; r <= 109; ++r) {
        EXPECT_EQ(rows[r].first, 100) << r;
        EXPECT_EQ(rows[r].last, 108 - (r - 101)) << r;
    }
    EXPECT_EQ(rows[110].count, 0);
    EXPECT_EQ(drawn_pixels(frame), 45);
    EXPECT_EQ(frame.depth(100, 101), 25600) << "depth value 100 is stored as 25600";
    EXPECT_EQ(frame.pixel(100, 101), 100);
}

TEST_F(RasterTest, FlatBottomTriangle) {
    Frame frame(320, 256);
    DepthTriangle t = depth_triangle({100, 100, 100}, {110, 110, 100}, {100, 110, 100});
    fill_depthlit(frame.target(), t);
    const auto rows = spans(frame);
    EXPECT_EQ(rows[100].count, 0);
    for (int32_t r = 101; r <= 110; ++r) {
        EXPECT_EQ(rows[r].first, 100) << r;
        EXPECT_EQ(rows[r].last, r - 1) << r;
    }
    EXPECT_EQ(drawn_pixels(frame), 55);
}

TEST_F(RasterTest, DepthStepsAcrossTheRow) {
    Frame frame(320, 256);
    DepthTriangle t = depth_triangle({100, 100, 50}, {120, 100, 150}, {100, 104, 50});
    fill_depthlit(frame.target(), t);
    const auto rows = spans(frame);
    EXPECT_EQ(rows[101].first, 100);
    EXPECT_EQ(rows[101].last, 114);
    EXPECT_EQ(frame.depth(100, 101), 14080);
    EXPECT_EQ(frame.pixel(100, 101), 55);
    for (int32_t x = 100; x <= 114; ++x) {
        EXPECT_EQ(frame.pixel(x, 101), 55 + 5 * (x - 100)) << x;
        EXPECT_EQ(frame.depth(x, 101), (55 + 5 * (x - 100)) * 256) << x;
    }
}

TEST_F(RasterTest, DepthTest) {
    Frame frame(320, 256);
    const RasterVertex a{100, 100, 100}, b{110, 110, 100}, c{100, 110, 100};
    struct Case {
        uint16_t stored;
        bool written;
    };
    for (const Case& k : {Case{25600, false}, Case{25599, true}, Case{25601, false}, Case{0, true}}) {
        frame.clear();
        std::memset(frame.chunky1(), 9, 320 * 256);
        for (int i = 0; i < 320 * 256; ++i) frame.zbuf()[i] = k.stored;
        DepthTriangle t = depth_triangle(a, b, c);
        fill_depthlit(frame.target(), t);
        EXPECT_EQ(frame.pixel(100, 105), k.written ? 100 : 9) << "stored " << k.stored;
        EXPECT_EQ(frame.depth(100, 105), k.written ? 25600 : k.stored) << "stored " << k.stored;
    }
    // With zbuf all 0, every pixel of a triangle of depth at least 1 is written.
    frame.clear();
    DepthTriangle low = depth_triangle({100, 100, 1}, {110, 110, 1}, {100, 110, 1});
    fill_depthlit(frame.target(), low);
    EXPECT_EQ(drawn_pixels(frame), 55);
}

TEST_F(RasterTest, DegenerateTrianglesDrawNothing) {
    const RasterVertex cases[][3] = {
        {{50, 100, 100}, {80, 100, 100}, {120, 100, 100}},  // three corners on one row
        {{70, 70, 100}, {70, 70, 100}, {70, 70, 100}},      // three coincident corners
        {{50, 50.5f, 100}, {60, 50.5f, 100}, {55, 50.5f, 100}},
    };
    for (const auto& c : cases) {
        Frame frame(160, 128);
        DepthTriangle t = depth_triangle(c[0], c[1], c[2]);
        fill_depthlit(frame.target(), t);
        EXPECT_EQ(drawn_pixels(frame), 0);
        EXPECT_TRUE(frame.guards_intact());
    }
}

// Rows 0..5 and height-5..height-1 are never written, whatever the triangle.
TEST_F(RasterTest, RowsNearTheEdgesAreNeverWritten) {
    Frame frame(64, 48);
    DepthTriangle t = depth_triangle({-10, -10, 100}, {80, -5, 100}, {20, 70, 100});
    fill_depthlit(frame.target(), t);
    const auto rows = spans(frame);
    for (int32_t y = 0; y < 48; ++y) {
        const bool drawable = y >= 6 && y <= 48 - 6;
        if (drawable) {
            EXPECT_GT(rows[y].count, 0) << y;
        } else {
            EXPECT_EQ(rows[y].count, 0) << y;
            for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(frame.pixel(x, y), 0) << x << "," << y;
        }
    }
    EXPECT_TRUE(frame.guards_intact());
}

// Clipping to the frame's columns changes no pixel's values: the same
// triangle, shifted right by a whole 256 pixels into a wider frame, gives the
// same pixels and depths where both frames show it.
TEST_F(RasterTest, ClippedSpansKeepTheirValues) {
    const RasterVertex a{-60.25f, 8, 40}, b{90.5f, 20, 200}, c{-20.75f, 40, 120};
    std::vector<uint8_t> narrow_pixels;
    std::vector<uint16_t> narrow_depths;
    {
        Frame narrow(64, 48);
        DepthTriangle t = depth_triangle(a, b, c);
        fill_depthlit(narrow.target(), t);
        EXPECT_TRUE(narrow.guards_intact());
        narrow_pixels.assign(narrow.chunky1(), narrow.chunky1() + 64 * 48);
        narrow_depths.assign(narrow.zbuf(), narrow.zbuf() + 64 * 48);
    }
    Frame wide(512, 48);
    const float shift = 256.0f;
    DepthTriangle t = depth_triangle({a.x + shift, a.y, a.z}, {b.x + shift, b.y, b.z}, {c.x + shift, c.y, c.z});
    fill_depthlit(wide.target(), t);
    int64_t compared = 0;
    for (int32_t y = 0; y < 48; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            EXPECT_EQ(narrow_depths[y * 64 + x], wide.depth(x + 256, y)) << x << "," << y;
            EXPECT_EQ(narrow_pixels[y * 64 + x], wide.pixel(x + 256, y)) << x << "," << y;
            compared += narrow_depths[y * 64 + x] != 0;
        }
    }
    EXPECT_GT(compared, 500);
    // And the wide frame shows columns left of 256 that the narrow one cut off.
    EXPECT_GT(wide.depth(256 - 30, 30), 0);
}

TEST_F(RasterTest, FillerLeavesCornersSortedWithTheirValues) {
    Frame frame(160, 128);
    RasterTriangle t = raster_triangle({40, 90, 100}, {80, 20, 110}, {20, 50, 120});
    t.intensity[0] = 100;
    t.intensity[1] = 200;
    t.intensity[2] = 150;
    fill_gouraud(frame.target(), t);
    EXPECT_EQ(t.v[0].y, 20);
    EXPECT_EQ(t.v[1].y, 50);
    EXPECT_EQ(t.v[2].y, 90);
    EXPECT_EQ(t.intensity[0], 200);
    EXPECT_EQ(t.intensity[1], 150);
    EXPECT_EQ(t.intensity[2], 100);

    // The flat filler moves the corners but not the first intensity.
    RasterTriangle f = raster_triangle({40, 90, 100}, {80, 20, 110}, {20, 50, 120});
    f.intensity[0] = 77.9f;
    f.intensity[1] = 1;
    f.intensity[2] = 2;
    f.tex_u[0] = 5;
    fill_flat(frame.target(), f);
    EXPECT_EQ(f.v[0].y, 20);
    EXPECT_EQ(f.intensity[0], 77.9f);
    EXPECT_EQ(f.intensity[1], 1);
    EXPECT_EQ(f.tex_u[0], 5);

    // The texture filler carries u and v with the corners.
    RasterTriangle x = raster_triangle({40, 90, 100}, {80, 20, 110}, {20, 50, 120});
    x.tex_u[0] = 1;
    x.tex_u[1] = 2;
    x.tex_u[2] = 3;
    x.tex_v[0] = 4;
    x.tex_v[1] = 5;
    x.tex_v[2] = 6;
    install_texture([](int32_t) -> uint8_t { return 1; });
    fill_textured(frame.target(), x, texture.data());
    EXPECT_EQ(x.tex_u[0], 2);
    EXPECT_EQ(x.tex_v[0], 5);
    EXPECT_EQ(x.tex_u[2], 1);
    EXPECT_EQ(x.tex_v[2], 4);
}

TEST_F(RasterTest, FlatFillerUsesOneColour) {
    Frame frame(160, 128);
    RasterTriangle t = raster_triangle({20, 20, 100}, {120, 40, 60}, {40, 100, 180});
    t.intensity[0] = 233.04f;
    t.intensity[1] = 10;  // ignored
    t.intensity[2] = 90;  // ignored
    fill_flat(frame.target(), t);
    int64_t drawn = 0;
    for (int32_t y = 0; y < 128; ++y) {
        for (int32_t x = 0; x < 160; ++x) {
            if (frame.depth(x, y) == 0) continue;
            ++drawn;
            ASSERT_EQ(frame.pixel(x, y), 233) << x << "," << y;
        }
    }
    EXPECT_GT(drawn, 2000);
}

TEST_F(RasterTest, GouraudInterpolatesIntensity) {
    Frame frame(320, 256);
    // Intensity 50 at the left corners, 150 at the right: rises by 5 a column
    // like the depth example.
    RasterTriangle t = raster_triangle({100, 100, 100}, {120, 100, 100}, {100, 104, 100});
    t.intensity[0] = 50;
    t.intensity[1] = 150;
    t.intensity[2] = 50;
    fill_gouraud(frame.target(), t);
    for (int32_t x = 100; x <= 114; ++x) EXPECT_EQ(frame.pixel(x, 101), 55 + 5 * (x - 100)) << x;
    EXPECT_EQ(frame.depth(100, 101), 25600);
}

TEST_F(RasterTest, TexturedTriangles) {
    install_texture([](int32_t i) { return static_cast<uint8_t>(i == 32896 ? 200 : (i & 0x7F)); });
    Frame frame(160, 128);
    RasterTriangle t = raster_triangle({20, 20, 100}, {120, 40, 100}, {40, 100, 100});
    fill_textured(frame.target(), t, texture.data());  // u = v = 0 at every corner
    int64_t drawn = 0;
    for (int32_t y = 0; y < 128; ++y)
        for (int32_t x = 0; x < 160; ++x)
            if (frame.depth(x, y)) {
                ++drawn;
                ASSERT_EQ(frame.pixel(x, y), 200) << x << "," << y;
            }
    EXPECT_GT(drawn, 2000);

    // u along the row, v down the rows: texel (32896 + u + 256 v).
    install_texture([](int32_t i) { return static_cast<uint8_t>((i & 0xFF) ^ (i >> 8)); });
    frame.clear();
    RasterTriangle g = raster_triangle({100, 100, 100}, {120, 100, 100}, {100, 104, 100});
    g.tex_u[0] = 0;
    g.tex_u[1] = 20;
    g.tex_u[2] = 0;
    g.tex_v[0] = -10;
    g.tex_v[1] = -10;
    g.tex_v[2] = -10;
    fill_textured(frame.target(), g, texture.data());
    for (int32_t x = 100; x <= 114; ++x) {
        const int32_t index = 32896 + (x - 100 + 1) + 256 * -10;
        EXPECT_EQ(frame.pixel(x, 101), texture[index]) << x;
    }
}

// Texture coordinates far beyond -128..127 still read inside the texture (the
// index is masked to 16 bits); the sanitizer build would catch a stray read.
TEST_F(RasterTest, TextureIndexStaysInsideTheTexture) {
    install_texture([](int32_t i) { return static_cast<uint8_t>(i * 31 + 7); });
    Frame frame(160, 128);
    RasterTriangle t = raster_triangle({20, 20, 100}, {120, 21, 100}, {40, 100, 100});
    t.tex_u[0] = -30000;
    t.tex_u[1] = 30000;
    t.tex_u[2] = 1e9f;
    t.tex_v[0] = 25000;
    t.tex_v[1] = -1e9f;
    t.tex_v[2] = 0;
    fill_textured(frame.target(), t, texture.data());
    EXPECT_GT(drawn_pixels(frame), 1000);
    EXPECT_TRUE(frame.guards_intact());
}

// Whether the filler draws any pixel of the triangle into a cleared frame:
// all corners at one depth, so that the first pixel of a span always passes
// the depth test. v is left sorted by row, as the filler sorts it.
bool filler_draws(Frame& frame, RasterVertex (&v)[3], RowBand band) {
    DepthTriangle t = depth_triangle(v[0], v[1], v[2]);
    fill_depthlit(frame.target(), t, band);
    std::memcpy(v, t.v, sizeof v);
    const int64_t size = static_cast<int64_t>(frame.width()) * frame.height();
    bool drawn = false;
    for (int64_t i = 0; i < size; ++i) drawn |= frame.zbuf()[i] != 0;
    if (drawn) frame.clear();
    return drawn;
}

// The lanes' verdict on the triangles of v, four at a time, and the order
// they sort each one's corners in.
struct LaneVerdict {
    bool may_draw;
    int32_t sorted[3];
};

std::vector<LaneVerdict> lane_verdicts(const std::vector<std::array<RasterVertex, 3>>& v, const RenderTarget& target,
                                       RowBand band) {
    std::vector<LaneVerdict> verdicts(v.size());
    for (std::size_t s = 0; s < v.size(); s += 4) {
        raster_detail::CornerLanes lanes{};
        for (std::size_t k = 0; k < 4 && s + k < v.size(); ++k) {
            for (int c = 0; c < 3; ++c) {
                lanes.vertex[c][k] = c;
                lanes.x[c][k] = v[s + k][c].x;
                lanes.y[c][k] = v[s + k][c].y;
            }
        }
        const raster_detail::IntLanes may =
            raster_detail::may_draw(lanes, raster_detail::drawn_rows(target, band), target.width);
        for (std::size_t k = 0; k < 4 && s + k < v.size(); ++k)
            verdicts[s + k] = {may[k] != 0, {lanes.vertex[0][k], lanes.vertex[1][k], lanes.vertex[2][k]}};
    }
    return verdicts;
}

// A triangle the lanes pass over draws nothing, and the lanes sort the
// corners as the filler does, whatever the corners: NaN, infinities and
// columns and rows beyond the 32-bit range, rows on whole numbers and equal
// rows, slivers whose slopes overflow, corners off every edge, in the whole
// frame and in bands.
TEST_F(RasterTest, TrianglesTheLanesPassOverDrawNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float special[] = {nan, inf, -inf, 3e9f, -3e9f, 1e30f, -1e30f, 2147483648.0f, -2147483648.0f, 32768.0f,
                             -32769.0f, 0.0f, -0.0f, -0.5f, 5.99f, 6.0f, 6.5f, 7.0f, 34.0f, 34.5f, 35.0f, 40.0f};
    Frame frame(40, 40);
    rtest::Sequence random{2024u};
    std::vector<std::array<RasterVertex, 3>> triangles;
    for (int i = 0; i < 6000; ++i) {
        std::array<RasterVertex, 3> t;
        const float x = random.between(-6.0f, 46.0f), y = random.between(0.0f, 42.0f);
        // Mostly sub-pixel and slivers, some a few pixels across.
        const float reach = random.next() % 4 == 0 ? 4.0f : random.next() % 3 == 0 ? 1e-5f : 1.2f;
        for (RasterVertex& corner : t) {
            corner = {x + random.between(-reach, reach), y + random.between(-reach, reach), 50.0f};
            if (random.next() % 6 == 0) corner.y = std::floor(corner.y);
            if (random.next() % 12 == 0) corner.x = special[random.next() % std::size(special)];
            if (random.next() % 12 == 0) corner.y = special[random.next() % std::size(special)];
        }
        if (random.next() % 8 == 0) t[1].y = t[0].y;
        if (random.next() % 8 == 0) t[2].y = t[1].y;
        triangles.push_back(t);
    }
    int64_t passed_over = 0, drawn = 0;
    for (RowBand band : {RowBand{0, 40}, RowBand{10, 13}, RowBand{33, 40}, RowBand{0, 7}}) {
        const std::vector<LaneVerdict> verdicts = lane_verdicts(triangles, frame.target(), band);
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            RasterVertex v[3] = {triangles[i][0], triangles[i][1], triangles[i][2]};
            const bool draws = filler_draws(frame, v, band);
            const LaneVerdict& lane = verdicts[i];
            if (!lane.may_draw) {
                EXPECT_FALSE(draws) << "triangle " << i << " in band " << band.begin << ".." << band.end;
            }
            // The corners in the lanes' order are the filler's sorted ones.
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(std::memcmp(&v[c], &triangles[i][lane.sorted[c]], sizeof v[c]), 0) << "triangle " << i;
            passed_over += !lane.may_draw;
            drawn += draws;
        }
    }
    EXPECT_GT(passed_over, 4000);
    EXPECT_GT(drawn, 2000);
    EXPECT_TRUE(frame.guards_intact());
}

// Of small triangles well inside the frame, the lanes pass over exactly those
// the filler draws no pixel for.
TEST_F(RasterTest, LanesPassOverExactlyTheSmallTrianglesThatDrawNothing) {
    Frame frame(64, 48);
    rtest::Sequence random{77u};
    std::vector<std::array<RasterVertex, 3>> triangles;
    for (int i = 0; i < 4000; ++i) {
        std::array<RasterVertex, 3> t;
        const float x = random.between(4.0f, 58.0f), y = random.between(8.0f, 38.0f);
        for (RasterVertex& corner : t) corner = {x + random.between(-1.0f, 1.0f), y + random.between(-1.0f, 1.0f), 50.0f};
        triangles.push_back(t);
    }
    const RowBand whole{0, 48};
    const std::vector<LaneVerdict> verdicts = lane_verdicts(triangles, frame.target(), whole);
    int64_t passed_over = 0;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        RasterVertex v[3] = {triangles[i][0], triangles[i][1], triangles[i][2]};
        EXPECT_EQ(verdicts[i].may_draw, filler_draws(frame, v, whole)) << "triangle " << i;
        passed_over += !verdicts[i].may_draw;
    }
    EXPECT_GT(passed_over, 1000);
    EXPECT_LT(passed_over, 3000);
}

// Four triangles at a time through set_up_small and draw_small (the small
// ones) or scan_triangle (the others), against scan_triangle alone, one
// triangle after the other into two frames: the frames agree after every
// triangle, and so does the count of rows in the band. Every pixel rule,
// with awkward columns, rows and values (NaN, infinities, values past 32
// bits, rows on whole numbers and equal rows, corners off every edge), in
// the whole frame and in bands.
template <class Rule>
void expect_small_set_up_draws_as_scan(const Rule& rule, uint32_t seed) {
    constexpr int N = Rule::values;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float special[] = {nan, inf, -inf, 3e9f, -3e9f, 1e30f, -1e30f, 2147483648.0f, -32769.0f,
                             0.0f, -0.5f, 5.99f, 6.0f, 6.5f, 7.0f, 34.0f, 34.5f, 35.0f, 40.0f};
    Frame lanes_frame(40, 40), scan_frame(40, 40);
    rtest::Sequence random{seed};
    int64_t small = 0, large = 0;
    for (RowBand band : {RowBand{0, 40}, RowBand{10, 13}, RowBand{33, 40}, RowBand{0, 7}}) {
        lanes_frame.clear();
        scan_frame.clear();
        const RowBand rows = raster_detail::drawn_rows(lanes_frame.target(), band);
        for (int group = 0; group < 600; ++group) {
            raster_detail::Corners<N> c[4];
            for (raster_detail::Corners<N>& t : c) {
                const float x = random.between(-6.0f, 46.0f), y = random.between(0.0f, 42.0f);
                // Mostly sub-pixel and slivers, some a few pixels across.
                const float reach = random.next() % 4 == 0 ? 4.0f : random.next() % 3 == 0 ? 1e-5f : 1.2f;
                for (int k = 0; k < 3; ++k) {
                    raster_detail::Lanes v{x + random.between(-reach, reach), random.between(10.0f, 200.0f),
                                           random.between(-123.0f, 123.0f), random.between(-123.0f, 123.0f)};
                    float row = y + random.between(-reach, reach);
                    if (random.next() % 6 == 0) row = std::floor(row);
                    if (random.next() % 12 == 0) v[0] = special[random.next() % std::size(special)];
                    if (random.next() % 12 == 0) row = special[random.next() % std::size(special)];
                    if (random.next() % 16 == 0) v[1 + random.next() % 3] = special[random.next() % std::size(special)];
                    t.v[k] = v;
                    t.y[k] = row;
                }
                if (random.next() % 8 == 0) t.y[1] = t.y[0];
                if (random.next() % 8 == 0) t.y[2] = t.y[1];
                raster_detail::sort_corners(t);
            }
            raster_detail::SmallSpans<N> spans;
            raster_detail::set_up_small(c, rows, lanes_frame.width(), spans);
            for (int k = 0; k < 4; ++k) {
                const int32_t scan_rows = raster_detail::scan_triangle(scan_frame.target(), c[k], rule, rows);
                if (spans.small[k]) {
                    raster_detail::draw_small(lanes_frame.target(), spans, k, rule);
                    EXPECT_EQ(spans.rows_in_band[k], scan_rows) << "group " << group << " lane " << k;
                    ++small;
                } else {
                    raster_detail::scan_triangle(lanes_frame.target(), c[k], rule, rows);
                    ++large;
                }
                ASSERT_EQ(lanes_frame.pixels(), scan_frame.pixels()) << "group " << group << " lane " << k;
                ASSERT_EQ(lanes_frame.depths(), scan_frame.depths()) << "group " << group << " lane " << k;
            }
        }
        EXPECT_TRUE(lanes_frame.guards_intact());
    }
    EXPECT_GT(small, 6000);
    EXPECT_GT(large, 200);
}

TEST_F(RasterTest, SmallTrianglesSetUpInLanesDrawAsTheFiller) {
    std::vector<uint8_t> texels(65536);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 13);
    expect_small_set_up_draws_as_scan(raster_detail::DepthRule{}, 5u);
    expect_small_set_up_draws_as_scan(raster_detail::FlatRule{77}, 6u);
    expect_small_set_up_draws_as_scan(raster_detail::GouraudRule{}, 7u);
    expect_small_set_up_draws_as_scan(raster_detail::TextureRule{texels.data()}, 8u);
}

}  // namespace
