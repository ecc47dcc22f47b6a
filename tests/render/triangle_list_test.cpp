// The frame's triangle list against a plain reference: every polygon faced,
// its fan triangles' rows worked out, clamped and their corners sorted one
// triangle at a time, and each band given the ones that reach its rows, in
// stream order. The fixture has the corners that make the lanes' selects
// differ from a sort or a clamp done carelessly: NaN, infinities and rows
// beyond the 32-bit range, equal rows, back faces and zero areas, fans of many
// corners, and counts that leave a last group of fewer than four triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "render/band_order.h"
#include "render/raster.h"
#include "render/render_fixture.h"
#include "render/triangle_list.h"

namespace {

struct Expected {
    uint16_t corner[3];
    int32_t top, bottom;
    int32_t first_band, last_band;
    uint32_t polygon;
};

// What the list holds for the scene, worked out one triangle at a time.
std::vector<Expected> reference_list(const std::vector<Float3>& points, const std::vector<std::vector<uint16_t>>& polygons,
                                     const PassFlags& flags, DrawBands bands) {
    std::vector<Expected> listed;
    const int32_t first_row = 6, last_row = bands.height - 6;
    // Where each polygon's corners begin in the stream: after its count,
    // each record followed by its surface.
    uint32_t start = 1;
    for (const std::vector<uint16_t>& polygon : polygons) {
        const uint32_t corners = start;
        start += static_cast<uint32_t>(polygon.size()) + 2;
        if (polygon.size() < 3) continue;
        const Float3 &p1 = points[polygon[0]], &p2 = points[polygon[1]], &p3 = points[polygon[2]];
        const bool front = (p2.x - p1.x) * (p3.y - p1.y) > (p2.y - p1.y) * (p3.x - p1.x);
        const bool drawn = flags.doubleside != 0 || (front ? flags.flipped == 0 : flags.flipped == 1);
        for (std::size_t i = 1; drawn && i + 1 < polygon.size(); ++i) {
            uint16_t v[3] = {polygon[0], polygon[i], polygon[i + 1]};
            float y[3] = {points[v[0]].y, points[v[1]].y, points[v[2]].y};
            int32_t low = INT32_MAX, high = INT32_MIN;
            for (float value : y) {
                low = std::min(low, to_fixed_sat(value));
                high = std::max(high, to_fixed_sat(value));
            }
            const int32_t top = std::max(low, first_row), bottom = std::min(high, last_row);
            if (top > bottom) continue;
            for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{0, 1}}) {
                if (y[a] > y[b]) {
                    std::swap(v[a], v[b]);
                    std::swap(y[a], y[b]);
                }
            }
            listed.push_back({{v[0], v[1], v[2]}, top, bottom, bands.band_of(top), bands.band_of(bottom), corners});
        }
    }
    return listed;
}

// Points of every kind for a frame of the height, and polygons over them.
rtest::SceneSetup awkward_scene(int32_t height, int32_t polygon_count) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float h = static_cast<float>(height);
    // Rows that saturate or are NaN, lie just inside or outside the drawn
    // rows, or repeat exactly (equal rows; 0 and -0 compare equal).
    const float special_rows[] = {nan, inf, -inf, 3e9f, -3e9f, 2147483648.0f, -2147483648.0f, 0.0f, -0.0f, 5.99f,
                                  6.0f, 6.5f, h - 6.0f, h - 5.5f, h - 5.0f, 7.0f, 7.0f, 12.25f, 12.25f, h / 2};
    rtest::SceneSetup setup;
    rtest::Sequence random{12345u};
    for (int i = 0; i < 160; ++i) {
        const float x = random.next() % 7 == 0 ? nan : random.between(-40.0f, 360.0f);
        float y = random.between(-30.0f, h + 30.0f);
        if (random.next() % 3 == 0) y = special_rows[random.next() % std::size(special_rows)];
        if (random.next() % 4 == 0) y = std::floor(y);  // many equal rows
        setup.points3.push_back({x, y, random.between(1.0f, 100.0f)});
    }
    const auto corner = [&] { return static_cast<uint16_t>(random.next() % setup.points3.size()); };
    // Polygons of one and two corners are skipped; the rest mostly
    // triangles, some fans; one fan of more corners than the list stages at
    // a time.
    setup.polygons.push_back({corner()});
    setup.polygons.push_back({corner(), corner()});
    std::vector<uint16_t> long_fan;
    for (int i = 0; i < 300; ++i) long_fan.push_back(corner());
    setup.polygons.push_back(long_fan);
    for (int p = 0; p < polygon_count; ++p) {
        const uint32_t kind = random.next() % 10;
        const std::size_t corners = kind < 7 ? 3 : kind < 9 ? 4 : 3 + random.next() % 9;
        std::vector<uint16_t> polygon;
        for (std::size_t c = 0; c < corners; ++c) polygon.push_back(corner());
        if (kind == 6) polygon[2] = polygon[1];  // no area
        setup.polygons.push_back(polygon);
    }
    return setup;
}

// Tall thin triangles that reach every band: more bin entries than a part
// has room for, so the bands fall back to the part's whole list.
rtest::SceneSetup tall_scene(int32_t height) {
    rtest::SceneSetup setup;
    for (int i = 0; i < 40; ++i) {
        const float x = 4.0f * static_cast<float>(i);
        setup.points3.push_back({x, -10.0f, 1.0f});
        setup.points3.push_back({x + 2.0f, static_cast<float>(height) + 10.0f, 1.0f});
        setup.points3.push_back({x + 3.0f, static_cast<float>(i % 2 ? 20 : height / 2), 1.0f});
        const uint16_t k = static_cast<uint16_t>(3 * i);
        setup.polygons.push_back({k, static_cast<uint16_t>(k + 2), static_cast<uint16_t>(k + 1)});
    }
    return setup;
}

class TriangleListTest : public rtest::RenderTest {};

// A triangle a few pixels across with its top corner at (x, y).
void add_small_triangle(rtest::SceneSetup& setup, float x, float y) {
    const uint16_t k = static_cast<uint16_t>(setup.points3.size());
    setup.points3.push_back({x, y, 5.0f});
    setup.points3.push_back({x + 3.0f, y + 0.5f, 5.0f});
    setup.points3.push_back({x + 1.0f, y + 2.5f, 5.0f});
    setup.polygons.push_back({k, static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 2)});
}

TEST_F(TriangleListTest, EachBandHasTheTrianglesOfTheReferenceInStreamOrder) {
    struct Case {
        const char* name;
        int32_t height;
        int32_t polygons;  // besides the three fixed ones; 0: the tall scene
        int32_t parts, bands;
    };
    // Polygon counts that leave every remainder of four; one part, several
    // (some with few polygons each), and more parts than the object has
    // polygons; frames without a row to draw.
    const Case cases[] = {{"one part, one band", 200, 401, 1, 1}, {"three parts", 200, 402, 3, 9},
                          {"seven parts", 200, 403, 7, 30},     {"many parts", 300, 404, 64, 256},
                          {"few polygons", 100, 5, 4, 6},       {"more parts than polygons", 100, 2, 16, 5},
                          {"eleven rows", 11, 100, 2, 1},       {"twelve rows", 12, 100, 2, 1},
                          {"tall, overflowing", 200, 0, 2, 40}, {"tall, one band", 200, 0, 3, 1}};
    for (const Case& c : cases) {
        rtest::Frame frame(320, c.height);
        const rtest::SceneSetup setup = c.polygons > 0 ? awkward_scene(c.height, c.polygons) : tall_scene(c.height);
        install_scene(setup);
        TriangleList list;
        ASSERT_TRUE(list.build(scene));
        std::size_t listed = 0;
        // From the fan table (in the wide form) and from the polygon stream.
        for (int32_t facing = 0; facing < 8; ++facing) {
            use_fan_table = facing < 4;
            flags.doubleside = facing & 1;
            flags.flipped = (facing >> 1) & 1;
            const DrawBands bands{c.height, std::min(c.bands, std::max(DrawBands{c.height, 1}.drawn(), 1))};
            list.begin_frame(c.parts, bands);
            RenderContext context = this->context(frame);
            for (int32_t part = 0; part < list.parts(); ++part) list.list(context, part);

            const std::vector<Expected> expected = reference_list(setup.points3, setup.polygons, flags, bands);
            for (int32_t band = 0; band < bands.count; ++band) {
                const std::string where = std::string(c.name) + (use_fan_table ? ", fan table" : ", stream") +
                                          ", facing " + std::to_string(facing & 3) + ", band " +
                                          std::to_string(band);
                RowBand rows = bands.rows(band);
                rows.begin = std::max(rows.begin, 6);
                rows.end = std::min(rows.end, c.height - 5);
                std::vector<ListedTriangle> got;
                list.for_each(
                    band, rows,
                    [&](const ListedTriangle& t) {
                        got.push_back(t);
                        return true;
                    },
                    [&](int32_t part) {
                        ADD_FAILURE() << where << ": waited for part " << part << ", which is listed";
                        return false;
                    });
                std::vector<Expected> want;
                for (const Expected& e : expected)
                    if (e.first_band <= band && band <= e.last_band) want.push_back(e);
                ASSERT_EQ(got.size(), want.size()) << where;
                // The bins' size counts the band's triangles, or a part's
                // whole list where its bins did not fit.
                ASSERT_GE(list.band_size(band), static_cast<int64_t>(want.size())) << where;
                for (std::size_t i = 0; i < got.size(); ++i) {
                    const ListedTriangle& g = got[i];
                    const Expected& w = want[i];
                    ASSERT_EQ(g.polygon, w.polygon) << where << ", triangle " << i;
                    ASSERT_EQ(g.corner[0], w.corner[0]) << where << ", triangle " << i;
                    ASSERT_EQ(g.corner[1], w.corner[1]) << where << ", triangle " << i;
                    ASSERT_EQ(g.corner[2], w.corner[2]) << where << ", triangle " << i;
                    ASSERT_EQ(g.top, w.top) << where << ", triangle " << i;
                    ASSERT_EQ(g.bottom, w.bottom) << where << ", triangle " << i;
                    ASSERT_EQ(g.first_band, w.first_band) << where << ", triangle " << i;
                    ASSERT_EQ(g.last_band, w.last_band) << where << ", triangle " << i;
                }
            }
            listed += expected.size();
        }
        // Frames with rows to draw list something of the fixture.
        if (c.height > 12) {
            EXPECT_GT(listed, 0u) << c.name;
        }
    }
}

// A part counts as listed only once it is listed for the frame begun last;
// a band waiting for it goes on when it is, or gives up when the frame is
// abandoned.
TEST_F(TriangleListTest, APartIsReadOnlyOnceListedForThisFrame) {
    rtest::Frame frame(320, 200);
    install_scene(awkward_scene(200, 403));
    TriangleList list;
    ASSERT_TRUE(list.build(scene));
    RenderContext context = this->context(frame);
    for (int round = 0; round < 2; ++round) {
        list.begin_frame(3, DrawBands{200, 8});
        for (int32_t part = 0; part < 3; ++part) EXPECT_FALSE(list.listed(part)) << "round " << round;
        EXPECT_FALSE(list.wait_listed(1, [] { return true; })) << "an abandoned frame's wait ends";
        list.list(context, 0);
        list.list(context, 2);
        EXPECT_TRUE(list.listed(0));
        EXPECT_FALSE(list.listed(1));
        std::atomic<bool> listing{false};
        std::thread other([&] {
            listing.store(true);
            list.list(context, 1);
        });
        EXPECT_TRUE(list.wait_listed(1, [] { return false; }));
        other.join();
        EXPECT_TRUE(listing.load());
        int32_t visited = 0;
        list.for_each(3, DrawBands{200, 8}.rows(3), [&](const ListedTriangle&) { return ++visited > 0; },
                      [](int32_t) { return false; });
        EXPECT_GT(visited, 0) << "the fixture reaches band 3";
    }
}

// Each thread's own bands (every team-th place) are taken busiest first, as
// the frame before had them: every band once and at a place of its own
// thread, the sizes falling within a thread, equal sizes top to bottom; top
// to bottom before any frame and when the band or thread count changes.
TEST_F(TriangleListTest, EachThreadTakesItsOwnBandsBusiestFirst) {
    rtest::Frame frame(320, 200);
    install_scene(awkward_scene(200, 403));
    TriangleList list;
    ASSERT_TRUE(list.build(scene));
    const int32_t count = 24;
    list.begin_frame(3, DrawBands{200, count});
    RenderContext context = this->context(frame);
    for (int32_t part = 0; part < list.parts(); ++part) list.list(context, part);

    for (const int32_t team : {1, 5}) {
        SCOPED_TRACE(team);
        BandOrder order;
        const int32_t* first = order.plan(count, team);
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(first[i], i);
        order.frame_done(list);
        const int32_t* next = order.plan(count, team);
        std::vector<int32_t> seen(next, next + count);
        std::sort(seen.begin(), seen.end());
        for (int32_t i = 0; i < count; ++i) ASSERT_EQ(seen[i], i) << "every band once";
        bool differs = false;
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(next[i] % team, i % team) << "place " << i << " holds another thread's band";
            differs |= next[i] != i;
            if (i < team) continue;
            const int64_t before = list.band_size(next[i - team]), here = list.band_size(next[i]);
            ASSERT_GE(before, here) << "place " << i;
            if (before == here) {
                ASSERT_LT(next[i - team], next[i]) << "place " << i;
            }
        }
        EXPECT_TRUE(differs) << "the fixture's bands are not all alike";
        const int32_t* fewer = order.plan(count - 1, team);
        for (int32_t i = 0; i < count - 1; ++i) ASSERT_EQ(fewer[i], i);
        order.frame_done(list);
        const int32_t* other_team = order.plan(count - 1, team + 1);
        for (int32_t i = 0; i < count - 1; ++i) ASSERT_EQ(other_team[i], i);
    }
}

// A listed frame's bands follow the work of the frame before: over the rows
// that held triangles as many bands as an even cut has there, at most two
// for each thread, of about equal triangles, the other bands over the empty
// rows; every row in one band, which band_of names; an even cut before any
// frame, when the size or the band count changes, and when there are too few
// bands for it.
TEST_F(TriangleListTest, BandRowsFollowTheWorkOfTheFrameBefore) {
    const int32_t width = 320, height = 400;
    // Small triangles in rows 150 .. 290 only, ten times as many in the
    // lower half of them.
    rtest::SceneSetup setup;
    rtest::Sequence random{4242u};
    for (int i = 0; i < 1100; ++i) {
        const float y = i < 100 ? random.between(150.0f, 220.0f) : random.between(220.0f, 290.0f);
        add_small_triangle(setup, random.between(10.0f, 300.0f), y);
    }
    rtest::Frame frame(width, height);
    install_scene(setup);
    RenderContext context = this->context(frame);
    TriangleList list;
    ASSERT_TRUE(list.build(scene));
    const auto sizes = [&](DrawBands bands) {
        list.begin_frame(4, bands);
        for (int32_t part = 0; part < list.parts(); ++part) list.list(context, part);
        std::vector<int64_t> size;
        int64_t entries = 0;
        for (int32_t band = 0; band < bands.count; ++band) {
            size.push_back(list.band_size(band));
            entries += size.back();
        }
        size.push_back(entries);
        return size;
    };

    const int32_t team = 5, count = 4 * team;
    BandOrder order;
    const DrawBands even = order.bands(height, count, width);
    ASSERT_EQ(even.starts, nullptr) << "an even cut before any frame";
    order.plan(count, team);
    const std::vector<int64_t> even_sizes = sizes(even);
    order.frame_done(list);

    // A second frame cuts from the first's bands, closer to the work.
    ASSERT_NE(order.bands(height, count, width).starts, nullptr);
    order.plan(count, team);
    sizes(order.bands(height, count, width));
    order.frame_done(list);
    const DrawBands cut = order.bands(height, count, width);
    ASSERT_NE(cut.starts, nullptr);
    ASSERT_EQ(cut.starts[0], 6);
    ASSERT_EQ(cut.starts[count], height - 5);
    for (int32_t band = 0; band < count; ++band) ASSERT_LT(cut.starts[band], cut.starts[band + 1]) << band;
    for (int32_t row = 6; row <= height - 6; ++row) {
        const int32_t band = cut.band_of(row);
        ASSERT_GE(row, cut.rows(band).begin) << row;
        ASSERT_LT(row, cut.rows(band).end) << row;
    }
    ASSERT_EQ(cut.rows(0).begin, 0);
    ASSERT_EQ(cut.rows(count - 1).end, height);

    // Listed again on the new rows: no more busy bands than the even cut
    // had, about equal, the busiest far below the even cut's.
    const std::vector<int64_t> cut_sizes = sizes(cut);
    int32_t busy = 0;
    int64_t most = 0, least = INT64_MAX;
    for (int32_t band = 0; band < count; ++band) {
        if (cut_sizes[band] == 0) continue;
        ++busy;
        most = std::max(most, cut_sizes[band]);
        least = std::min(least, cut_sizes[band]);
    }
    const auto even_busy = std::count_if(even_sizes.begin(), even_sizes.end() - 1, [](int64_t n) { return n > 0; });
    EXPECT_LE(busy, even_busy);
    EXPECT_GE(busy, even_busy - 1);
    EXPECT_LT(most, least * 3 / 2);
    EXPECT_LT(most * 3, *std::max_element(even_sizes.begin(), even_sizes.end() - 1) * 2);

    // Another frame keeps cutting from its own bands; another size, band
    // count or width starts from an even cut.
    order.plan(count, team);
    order.frame_done(list);
    EXPECT_NE(order.bands(height, count, width).starts, nullptr);
    EXPECT_EQ(order.bands(height, count, width + 1).starts, nullptr);
    order.plan(count, team);
    order.frame_done(list);
    EXPECT_NE(order.bands(height, count, width + 1).starts, nullptr);
    EXPECT_EQ(order.bands(height, count - 1, width + 1).starts, nullptr);
    // Too few bands for two busy ones per thread and empty ones besides.
    BandOrder few;
    few.bands(height, 2 * team, width);
    few.plan(2 * team, team);
    sizes(DrawBands{height, 2 * team});
    few.frame_done(list);
    EXPECT_EQ(few.bands(height, 2 * team, width).starts, nullptr);
}

// Bands that say how long they took have the busy rows cut by those times:
// rows that cost four times as much per row (more pixels, a slower thread)
// get bands a quarter as tall, until each busy band takes about as long. A
// frame where a band gave no time is cut by its triangles, as before.
TEST_F(TriangleListTest, BandRowsFollowTheBandsTimes) {
    const int32_t width = 320, height = 400;
    // The same small triangles all over rows 100 .. 300.
    rtest::SceneSetup setup;
    rtest::Sequence random{777u};
    for (int i = 0; i < 2000; ++i) {
        const float y = random.between(100.0f, 297.0f);
        add_small_triangle(setup, random.between(10.0f, 300.0f), y);
    }
    rtest::Frame frame(width, height);
    install_scene(setup);
    RenderContext context = this->context(frame);
    TriangleList list;
    ASSERT_TRUE(list.build(scene));
    // A row's time: the object's upper half four times its lower half's,
    // an empty row's a tenth of that (its clearing).
    int32_t shift = 0;  // how far the object has moved down
    const auto row_cost = [&](int32_t row) -> int64_t {
        if (row < 100 + shift || row >= 300 + shift) return 100;
        return row < 200 + shift ? 4000 : 1000;
    };
    const int32_t team = 4, count = 4 * team;
    BandOrder order;
    int32_t held_up = -1;  // a band whose time is ten times its work's
    const auto draw = [&](bool timed) {
        const DrawBands bands = order.bands(height, count, width);
        order.plan(count, team);
        list.begin_frame(4, bands);
        for (int32_t part = 0; part < list.parts(); ++part) list.list(context, part);
        std::vector<int64_t> times;
        for (int32_t band = 0; band < count; ++band) {
            int64_t time = 0;
            for (int32_t row = bands.rows(band).begin; row < bands.rows(band).end; ++row) time += row_cost(row);
            times.push_back(time);
            if (band == held_up) time *= 10;
            if (timed || band != count / 2) order.band_drawn(band, time, list.band_size(band));
        }
        order.frame_done(list);
        return times;
    };
    for (int frames = 0; frames < 40; ++frames) draw(true);
    const DrawBands cut = order.bands(height, count, width);
    ASSERT_NE(cut.starts, nullptr);
    // Each busy band (rows 100 .. 300) now takes about as long.
    const std::vector<int64_t> times = draw(true);
    int64_t most = 0, least = INT64_MAX;
    for (int32_t band = 0; band < count; ++band) {
        const RowBand rows = cut.rows(band);
        if (rows.begin < 100 || rows.end > 300) continue;
        most = std::max(most, times[band]);
        least = std::min(least, times[band]);
    }
    ASSERT_GT(least, 0) << "no busy band";
    EXPECT_LT(most, least * 3 / 2);
    const auto tall = [](const DrawBands& bands, int32_t row) {
        const RowBand rows = bands.rows(bands.band_of(row));
        return rows.end - rows.begin;
    };
    const int32_t dear = tall(cut, 150);
    EXPECT_LT(3 * dear, tall(cut, 250) + 3);

    // One frame in which a band was held up ten times as long as its work
    // moves the next cut only a little: the busy bands after it still take
    // about as long.
    held_up = cut.band_of(250);
    draw(true);
    held_up = -1;
    const DrawBands after = order.bands(height, count, width);
    const std::vector<int64_t> after_times = draw(true);
    most = 0, least = INT64_MAX;
    for (int32_t band = 0; band < count; ++band) {
        if (after.rows(band).begin < 100 || after.rows(band).end > 300) continue;
        most = std::max(most, after_times[band]);
        least = std::min(least, after_times[band]);
    }
    EXPECT_LT(most, least * 2) << "after a band was held up";
    for (int frames = 0; frames < 40; ++frames) draw(true);

    // The object moves down 60 rows: a few frames later the busy bands take
    // about as long again, its dearer half followed to its new rows.
    shift = 60;
    for (int32_t i = 0; i < scene.vertex_count(); ++i) scene.lwopoints3[i].y += 60.0f;
    for (int frames = 0; frames < 5; ++frames) draw(true);
    const DrawBands moved = order.bands(height, count, width);
    const std::vector<int64_t> moved_times = draw(true);
    most = 0, least = INT64_MAX;
    for (int32_t band = 0; band < count; ++band) {
        if (moved.rows(band).begin < 160 || moved.rows(band).end > 360) continue;
        most = std::max(most, moved_times[band]);
        least = std::min(least, moved_times[band]);
    }
    ASSERT_GT(least, 0) << "no busy band after the move";
    EXPECT_LT(most, least * 2) << "after the object moved";

    // One band without a time: the triangles cut the next frame, which
    // differs from the times' cut (the triangles lie evenly over the rows).
    draw(false);
    const DrawBands by_triangles = order.bands(height, count, width);
    ASSERT_NE(by_triangles.starts, nullptr);
    EXPECT_GE(tall(by_triangles, 150), 4 * dear / 3);
}

}  // namespace
