#include "render/passes.h"

#include <chrono>

#include "render/context.h"
#include "render/fan_stage_wasm.h"
#include "render/fan_table.h"
#include "render/raster.h"
#include "render/raster_scan.h"
#include "render/small_triangles.h"
#include "render/triangle_list.h"
#include "base/cpu_features.h"

#if OMBIX_X86_WIDE
#include <immintrin.h>
#endif

using raster_detail::Corners;

namespace {

// A corner: its row, and its column, depth and the style's values in the
// lanes (0 in those the style does not use).
template <int N>
inline void put_corner(Corners<N>& c, int slot, const Float3& p, float first = 0.0f, float second = 0.0f) {
    c.v[slot] = raster_detail::Lanes{p.x, p.z, first, second};
    c.y[slot] = p.y;
}

// Polygons whose facing test is made before any of them is drawn: the test's
// outcome is random from one polygon to the next, so the drawn ones are
// listed without a branch and then drawn one after the other.
constexpr int facing_batch = 256;
// Triangles faced and staged together where the stream has so many in a row.
constexpr int triangle_run_length = 8;

// Work between two check points: a triangle counts one and one for each of
// its rows in the band, so that a frame of large triangles asks after each
// few and one of small ones after many.
constexpr int32_t work_between_checks = 512;

#if OMBIX_WIDE
// How the facing test treats a polygon: both sides drawn, or the front or
// the back ones; and, while a walk of the fan table goes on, whether the
// triangle before was faced (a triangle that continues its polygon is faced
// as that polygon's first one).
struct Facing {
    bool all_drawn;
    bool draw_front;
    bool draw_back;
    bool last_faced = false;
};
#endif

// Fan triangles that reach the band's rows, staged so that those that draw
// nothing are told four at a time (raster_detail::may_draw) and passed over
// before their set-up: each triangle's polygon (where its corners begin in
// the stream), its corners' vertex numbers, columns and rows. Tail lanes of
// the last group hold whatever was staged before, or zero.
class StagedTriangles {
public:
    static constexpr int room = 256;

    // Stages triangle (a, b, c) of the polygon whose corners begin at word
    // polygon_start of the stream, with its points; it is kept only if
    // reaching is true.
    void put(uint32_t polygon_start, uint16_t a, uint16_t b, uint16_t c, const Float3& pa, const Float3& pb,
             const Float3& pc, bool reaching) {
        polygon[count_] = polygon_start;
        vertex[0][count_] = a;
        vertex[1][count_] = b;
        vertex[2][count_] = c;
        x_[0][count_] = pa.x;
        x_[1][count_] = pb.x;
        x_[2][count_] = pc.x;
        y_[0][count_] = pa.y;
        y_[1][count_] = pb.y;
        y_[2][count_] = pc.y;
        count_ += reaching;
    }

    // Stages the fan table's triangles from next on that are faced and may
    // reach rows top .. end - 1, in stream order, a group of the table at a
    // time, while a whole group has room; returns the first triangle not
    // looked at.
#if OMBIX_X86_WIDE
    OMBIX_WIDE_TARGET int64_t stage_wide(const FanTable& fans, const Float3* points, Facing& facing, float top,
                                         float end, int64_t next);
#elif OMBIX_WASM_WIDE
    int64_t stage_wide(const FanTable& fans, const Float3* points, Facing& facing, float top, float end,
                       int64_t next) {
        const fan_stage::Staging out{
            polygon, {vertex[0], vertex[1], vertex[2]}, {x_[0], x_[1], x_[2]}, {y_[0], y_[1], y_[2]}};
        return fan_stage::stage_groups(fans, points, facing.all_drawn || facing.draw_front,
                                       facing.all_drawn || facing.draw_back, facing.last_faced, top, end, next, count_,
                                       room, out);
    }
#endif

    int count() const { return count_; }
    bool full() const { return count_ == room; }
    void clear() { count_ = 0; }

    // Puts the staged triangles that may draw into order, in stream order,
    // with their vertex numbers sorted by row as the fillers sort them;
    // returns their count. The outcomes are random from one triangle to the
    // next: none is branched on.
    // Whether the next cull tests the triangles (else it only sorts them).
    bool tested() const { return untested_ == 0; }

    template <bool Sorted>
    __attribute__((always_inline)) int cull(RowBand rows, int32_t width) {
        if (untested_ > 0) {
            --untested_;
            return sort<Sorted>();
        }
        int drawn = 0;
        for (int s = 0; s < count_; s += 4) {
            raster_detail::CornerLanes lanes = lanes_at(s);
            const raster_detail::IntLanes may = raster_detail::may_draw<Sorted>(lanes, rows, width);
            put_vertices(lanes, s);
            // The lanes that may draw, their numbers packed to the front
            // and stored at once.
            const int lanes_staged = count_ - s < 4 ? count_ - s : 4;
            const uint32_t drawing = static_cast<uint32_t>((may[0] & 1) | (may[1] & 2) | (may[2] & 4) | (may[3] & 8)) &
                                     ((1u << lanes_staged) - 1u);
            raster_detail::IntLanes packed;
            __builtin_memcpy(&packed, packed_lanes[drawing], sizeof packed);
            packed += s;
            __builtin_memcpy(order + drawn, &packed, sizeof packed);
            drawn += static_cast<int>((drawing & 1) + ((drawing >> 1) & 1) + ((drawing >> 2) & 1) +
                                      (drawing >> 3));
        }
        // Where nearly every triangle draws (a large frame), the test costs
        // more than it saves: the next batches are only sorted, and tested
        // again after a few.
        if ((count_ - drawn) * 8 < count_) untested_ = 7;
        return drawn;
    }

    // Room for a group of the fan table past the last place.
    static constexpr int spare = FanTable::group;
    uint32_t polygon[room + spare];
    alignas(16) int32_t vertex[3][room + spare] = {};
    int32_t order[room + 4];

private:
    // For each mask of four lanes, the numbers of its set lanes in order.
    static constexpr int32_t packed_lanes[16][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0},
        {1, 2, 0, 0}, {0, 1, 2, 0}, {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
        {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};

    // Staged triangles s .. s + 3 in lanes, and their vertex numbers back.
    __attribute__((always_inline)) raster_detail::CornerLanes lanes_at(int s) const {
        raster_detail::CornerLanes lanes;
        for (int k = 0; k < 3; ++k) {
            __builtin_memcpy(&lanes.vertex[k], vertex[k] + s, sizeof lanes.vertex[k]);
            __builtin_memcpy(&lanes.x[k], x_[k] + s, sizeof lanes.x[k]);
            __builtin_memcpy(&lanes.y[k], y_[k] + s, sizeof lanes.y[k]);
        }
        return lanes;
    }
    __attribute__((always_inline)) void put_vertices(const raster_detail::CornerLanes& lanes, int s) {
        for (int k = 0; k < 3; ++k) __builtin_memcpy(vertex[k] + s, &lanes.vertex[k], sizeof lanes.vertex[k]);
    }

    // Every staged triangle put into order, its vertex numbers sorted.
    template <bool Sorted>
    __attribute__((always_inline)) int sort() {
        for (int s = 0; s < count_; ++s) order[s] = s;
        if (Sorted) return count_;
        for (int s = 0; s < count_; s += 4) {
            raster_detail::CornerLanes lanes = lanes_at(s);
            raster_detail::sort_corner_lanes(lanes);
            put_vertices(lanes, s);
        }
        return count_;
    }

    int count_ = 0;
    int untested_ = 0;  // batches still to be drawn without the test
    alignas(16) float x_[3][room + spare] = {};
    alignas(16) float y_[3][room + spare] = {};
};

#if OMBIX_X86_WIDE

// For each mask of eight lanes, the numbers of its set lanes in order (the
// rest 0): the shuffle that packs the lanes kept to the front.
struct PackOrder {
    uint8_t lanes[256][8];
};

constexpr PackOrder make_pack_order() {
    PackOrder order{};
    for (int mask = 0; mask < 256; ++mask) {
        int kept = 0;
        for (int lane = 0; lane < 8; ++lane)
            if ((mask >> lane) & 1) order.lanes[mask][kept++] = static_cast<uint8_t>(lane);
    }
    return order;
}

constexpr PackOrder pack_order = make_pack_order();

// Eight triangles at a time: their corners gathered from the points, the
// facing test and the band's rows tested in the lanes with the stream walk's
// single-precision expressions, the kept triangles packed to the front of
// each lane set and stored at once.
OMBIX_WIDE_TARGET int64_t StagedTriangles::stage_wide(const FanTable& fans, const Float3* points, Facing& facing,
                                                      float top, float end, int64_t next) {
    const __m256 top_row = _mm256_set1_ps(top), end_row = _mm256_set1_ps(end);
    const uint32_t front_kept = facing.all_drawn || facing.draw_front ? 0xFFu : 0u;
    const uint32_t back_kept = facing.all_drawn || facing.draw_back ? 0xFFu : 0u;
    const uint8_t* const continues = fans.continues();
    const int64_t count = fans.count();
    // The count in a local: the stores below could otherwise be taken to
    // change it.
    int staged = count_;
    for (; next < count && staged <= room - FanTable::group; next += FanTable::group) {
        __m256i v[3];
        __m256 x[3], y[3];
        for (int k = 0; k < 3; ++k) {
            const uint16_t* const corner = fans.corner(k) + next;
            v[k] = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(corner)));
            // Each point's column and row are next to each other: one load
            // of both for each, two points to a half.
            const auto pair = [&](int lane) {
                const auto* const at = reinterpret_cast<const __m128i*>(points + corner[lane]);
                const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(at));
                return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(points + corner[lane + 1]));
            };
            const __m256 first = _mm256_set_m128(pair(4), pair(0));  // x0 y0 x1 y1 | x4 y4 x5 y5
            const __m256 second = _mm256_set_m128(pair(6), pair(2)); // x2 y2 x3 y3 | x6 y6 x7 y7
            x[k] = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
            y[k] = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
        }
        const __m256 across = _mm256_mul_ps(_mm256_sub_ps(x[1], x[0]), _mm256_sub_ps(y[2], y[0]));
        const __m256 down = _mm256_mul_ps(_mm256_sub_ps(y[1], y[0]), _mm256_sub_ps(x[2], x[0]));
        const uint32_t front = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(across, down, _CMP_GT_OQ)));
        uint32_t faced = (front & front_kept) | (~front & back_kept & 0xFFu);
        // Triangles that continue a polygon take the outcome of the one
        // before, in order.
        const uint32_t continued = continues[next / FanTable::group];
        if (continued != 0) {
            uint32_t before = facing.last_faced ? 1u : 0u;
            for (int r = 0; r < FanTable::group; ++r) {
                if ((continued >> r) & 1) faced = (faced & ~(1u << r)) | (before << r);
                before = (faced >> r) & 1;
            }
        }
        facing.last_faced = (faced >> 7) & 1;
        const __m256 above = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(y[0], top_row, _CMP_LT_OQ),
                                                         _mm256_cmp_ps(y[1], top_row, _CMP_LT_OQ)),
                                           _mm256_cmp_ps(y[2], top_row, _CMP_LT_OQ));
        const __m256 below = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(y[0], end_row, _CMP_GE_OQ),
                                                         _mm256_cmp_ps(y[1], end_row, _CMP_GE_OQ)),
                                           _mm256_cmp_ps(y[2], end_row, _CMP_GE_OQ));
        const uint32_t outside = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_or_ps(above, below)));
        const uint32_t present = count - next >= FanTable::group ? 0xFFu : (1u << (count - next)) - 1u;
        const uint32_t kept = faced & ~outside & present;
        const __m256i order =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pack_order.lanes[kept])));
        for (int k = 0; k < 3; ++k) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(vertex[k] + staged),
                                _mm256_permutevar8x32_epi32(v[k], order));
            _mm256_storeu_ps(x_[k] + staged, _mm256_permutevar8x32_ps(x[k], order));
            _mm256_storeu_ps(y_[k] + staged, _mm256_permutevar8x32_ps(y[k], order));
        }
        const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fans.polygon() + next));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(polygon + staged), _mm256_permutevar8x32_epi32(starts, order));
        staged += __builtin_popcount(kept);
    }
    count_ = staged;
    return next;
}

#endif

// Draws the staged triangles that may draw, in stream order, the style told
// of each polygon (its corners in the stream polys; polygon: where the last
// one told begins) before its first one; false
// when the frame is to be abandoned. Sorted: the staged corners are sorted by
// row already.
//
// They are taken four at a time: the small ones among them are set up
// together in lanes (raster_detail::set_up_small) and drawn from their
// spans, the others by scan_triangle, one after the other in stream order.
// Where the lanes have not tested the batch (nearly all of a batch drew),
// the triangles are large and go straight to scan_triangle.
template <bool Sorted, class Style>
inline __attribute__((always_inline)) bool draw_staged(const RenderTarget& target, Style& style,
                                                       StagedTriangles& staged, RowBand rows, BandPool* checks,
                                                       const uint16_t* polys, uint32_t& polygon, int32_t& work) {
    constexpr int N = Style::values;
    using Rule = decltype(style.rule());
    const bool tested = staged.tested();
    const int drawn = staged.cull<Sorted>(rows, target.width);
    // A triangle passed over counts one, as its work is the lanes'.
    work += staged.count() - drawn;
    staged.clear();
    // Triangle d's corners (sorted already) and pixel rule.
    const auto take = [&](int d, Corners<N>& c) __attribute__((always_inline)) {
        const int s = staged.order[d];
        if (staged.polygon[s] != polygon) {
            polygon = staged.polygon[s];
            style.polygon(polys + polygon);
        }
        style.corner(c, 0, static_cast<uint16_t>(staged.vertex[0][s]));
        style.corner(c, 1, static_cast<uint16_t>(staged.vertex[1][s]));
        style.corner(c, 2, static_cast<uint16_t>(staged.vertex[2][s]));
        return style.rule();
    };
    const auto checked = [&]() __attribute__((always_inline)) {
        if (work < work_between_checks) return true;
        if (checks && checks->stopping(work)) return false;
        work = 0;
        return true;
    };
    if (!tested) {
        for (int d = 0; d < drawn; ++d) {
            Corners<N> c;
            const Rule rule = take(d, c);
            work += 1 + raster_detail::scan_triangle(target, c, rule, rows);
            if (!checked()) return false;
        }
        return true;
    }
    for (int d = 0; d < drawn; d += 4) {
        const int group = drawn - d < 4 ? drawn - d : 4;
        Corners<N> c[4];
        Rule rule[4];
        for (int k = 0; k < group; ++k) rule[k] = take(d + k, c[k]);
        // The lanes past the last triangle repeat the first one.
        for (int k = group; k < 4; ++k) c[k] = c[0];
        raster_detail::SmallSpans<N> spans;
        raster_detail::set_up_small(c, rows, target.width, spans);
        for (int k = 0; k < group; ++k) {
            if (spans.small[k]) {
                raster_detail::draw_small(target, spans, k, rule[k]);
                work += 1 + spans.rows_in_band[k];
            } else {
                work += 1 + raster_detail::scan_triangle(target, c[k], rule[k], rows);
            }
            if (!checked()) return false;
        }
    }
    return true;
}

// A band of a pass drawn from the frame's list of the triangles drawn
// (walk_polygons below, when the frame has one): faced and sorted already, in
// stream order, and only those in the band's bin, the ones that reach its
// rows, are looked at; they are staged, as in walk_polygons, so that those
// that draw nothing are passed over before their set-up.
template <class Style>
inline __attribute__((always_inline)) void draw_listed(const RenderContext& frame, Style& style,
                                                       const PassBand& band, RowBand rows) {
    const uint16_t* const polys = frame.scene.lwopolys;
    const Float3* const points = frame.scene.lwopoints3;
    const TriangleList& list = *band.listed;
    BandPool* const checks = band.pool;
    StagedTriangles staged;
    uint32_t polygon = UINT32_MAX;
    int32_t work = 0;
    // The visit is inlined into the loop, and so into both the portable and
    // the wide form of the pass: called out of line it would be one function,
    // compiled without the wide instructions, and a call for each triangle.
    bool going = true;
    list.for_each(band.band, rows, [&](const ListedTriangle& t) __attribute__((always_inline)) {
        const uint16_t a = t.corner[0], b = t.corner[1], c = t.corner[2];
        staged.put(t.polygon, a, b, c, points[a], points[b], points[c], true);
        if (!staged.full()) return true;
        going = draw_staged<true>(frame.target, style, staged, rows, checks, polys, polygon, work);
        return going;
    }, [&](int32_t part) {
        // What is staged is drawn before waiting for a part still being listed.
        going = draw_staged<true>(frame.target, style, staged, rows, checks, polys, polygon, work);
        if (!going) return false;
        const auto waiting_since = std::chrono::steady_clock::now();
        going = list.wait_listed(part, [checks] { return checks && checks->stopping(1); });
        if (band.list_wait)
            *band.list_wait += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - waiting_since)
                                   .count();
        return going;
    });
    if (going) draw_staged<true>(frame.target, style, staged, rows, checks, polys, polygon, work);
}

// Walks the polygon stream: facing test on the first three corners, then the
// fan (P1, P2, P3), (P1, P3, P4), ... handed to the scan conversion with the
// style's values and pixel rule. Polygons of fewer than three corners are
// skipped. The reader has made sure that every record lies inside the stream
// and names existing vertices.
//
// Only the rows of band are drawn: the stream is walked whole and in order,
// so each pixel sees the same triangles in the same order whatever the bands,
// and a triangle whose corners all lie above or all below the band's rows,
// or that the lanes of StagedTriangles find to draw nothing, is passed over
// before its set-up.
//
// In the wide forms the fan triangles are read from the object's fan table
// (FanTable), where each one's corners are known without reading the records
// before it, and faced and staged a group at a time. Without a table, and in
// the portable form, the stream is walked: there the facing tests come first
// for a batch of records, each drawn one listed without a branch; where
// records follow each other, each one's place is known only once the count
// of the one before is read, a wait in every record, except in a run of
// triangles (the records of a triangle mesh).
template <class Style>
inline __attribute__((always_inline)) void walk_polygons(const RenderContext& frame, Style& style,
                                                         const PassBand& band) {
    const RenderTarget& target = frame.target;
    const RowBand rows = raster_detail::drawn_rows(target, band.rows);
    if (rows.begin >= rows.end) return;
    if (band.listed) return draw_listed(frame, style, band, rows);
    // A triangle draws only rows T(y) of its corners' y and between; every
    // corner with y < top has T(y) < top, every one with y >= end T(y) >= end
    // (rows are small whole numbers, exact as floats). NaN passes both tests.
    const float top = static_cast<float>(rows.begin);
    const float end = static_cast<float>(rows.end);

    const uint16_t* const polys = frame.scene.lwopolys;
    const Float3* const points = frame.scene.lwopoints3;
    const int64_t words = frame.scene.polygon_word_count();
    const bool all_drawn = frame.flags.doubleside != 0;
    const bool draw_front = frame.flags.flipped == 0;
    const bool draw_back = frame.flags.flipped == 1;
    BandPool* const checks = band.pool;
    int32_t work = 0;

    StagedTriangles staged;
    uint32_t polygon = UINT32_MAX;
    // Inlined, as draw_listed's visit is, so that the wide form of the pass
    // draws with the wide instructions.
    const auto draw = [&]() __attribute__((always_inline)) {
        return draw_staged<false>(target, style, staged, rows, checks, polys, polygon, work);
    };

#if OMBIX_WIDE
    // The fan table pays where its groups are faced in the wide lanes; one
    // triangle at a time the stream walk below is quicker.
#if OMBIX_X86_WIDE
    const bool wide = use_wide_paths();
#else
    constexpr bool wide = true;
#endif
    if (frame.fans && wide) {
        const FanTable& fans = *frame.fans;
        Facing facing{all_drawn, draw_front, draw_back};
        for (int64_t next = 0; next < fans.count();) {
            next = staged.stage_wide(fans, points, facing, top, end, next);
            if (!draw()) return;
        }
        return;
    }
#endif

    // Whether the records at k are a run of triangles: then each one is five
    // words (count, three corners, surface) and where each begins is known
    // without reading the count of the one before.
    const auto triangle_run = [polys, words](int64_t k) __attribute__((always_inline)) {
        if (k + 5 * triangle_run_length > words) return false;
        bool all = true;
        for (int r = 0; r < triangle_run_length; ++r) all &= polys[k + 5 * r] == 3;
        return all;
    };
    const auto faced = [&](const uint16_t* index) __attribute__((always_inline)) {
        const Float3& p1 = points[index[0]];
        const Float3& p2 = points[index[1]];
        const Float3& p3 = points[index[2]];
        // Clockwise on the screen (rows grow downwards) is front; zero area
        // is not.
        const bool front = (p2.x - p1.x) * (p3.y - p1.y) > (p2.y - p1.y) * (p3.x - p1.x);
        return all_drawn || (front ? draw_front : draw_back);
    };

    int64_t k = 0;
    while (k < words) {
        int64_t listed[facing_batch];
        int count = 0;
        for (int b = 0; b < facing_batch && k < words;) {
            // A run of triangles is faced with no wait for each record's
            // count.
            if (b + triangle_run_length <= facing_batch && triangle_run(k)) {
                for (int r = 0; r < triangle_run_length; ++r) {
                    listed[count] = k + 5 * r;
                    count += faced(polys + k + 5 * r + 1);
                }
                k += 5 * triangle_run_length;
                b += triangle_run_length;
                continue;
            }
            const int64_t n = polys[k];
            listed[count] = k;
            count += n >= 3 && faced(polys + k + 1);
            k += n + 2;
            ++b;
        }

        for (int p = 0; p < count; ++p) {
            const int64_t n = polys[listed[p]];
            const uint16_t* const index = polys + listed[p] + 1;
            const Float3& first = points[index[0]];
            for (int64_t i = 1; i < n - 1; ++i) {
                const Float3& second = points[index[i]];
                const Float3& third = points[index[i + 1]];
                const float y0 = first.y, y1 = second.y, y2 = third.y;
                const bool outside = (y0 < top && y1 < top && y2 < top) || (y0 >= end && y1 >= end && y2 >= end);
                staged.put(static_cast<uint32_t>(listed[p] + 1), index[0], index[i], index[i + 1], first, second,
                           third, !outside);
                if (staged.full() && !draw()) return;
            }
        }
    }
    draw();
}

struct ZlightStyle {
    static constexpr int values = 1;
    const Float3* points;
    void polygon(const uint16_t*) {}
    void corner(Corners<1>& c, int slot, uint16_t v) const { put_corner(c, slot, points[v]); }
    raster_detail::DepthRule rule() const { return {}; }
};

// One intensity per polygon, from its first triangle: the whole fan gets the
// colour. It is worked out when the polygon's first triangle that reaches the
// band's rows is drawn.
struct LightsourcedStyle {
    static constexpr int values = 1;
    const Float3* points;
    Float3 light;
    const uint16_t* index = nullptr;
    bool colour_known = false;
    raster_detail::FlatRule flat{0};
    void polygon(const uint16_t* polygon_index) {
        index = polygon_index;
        colour_known = false;
    }
    void corner(Corners<1>& c, int slot, uint16_t v) const { put_corner(c, slot, points[v]); }
    raster_detail::FlatRule rule() {
        if (!colour_known) {
            const float intensity = face_intensity(light, points[index[0]], points[index[1]], points[index[2]]);
            flat.colour = static_cast<uint8_t>(to_fixed_sat(intensity));
            colour_known = true;
        }
        return flat;
    }
};

// Each vertex's intensity is computed once per frame, at its first use.
struct PhongStyle {
    static constexpr int values = 2;
    const Float3* points;
    const Float3* normals;
    float* cache;
    Float3 light;
    void polygon(const uint16_t*) {}
    void corner(Corners<2>& c, int slot, uint16_t v) const {
        if (cache[v] == -1.0f) cache[v] = vertex_intensity(light, normals[v]);
        put_corner(c, slot, points[v], cache[v]);
    }
    raster_detail::GouraudRule rule() const { return {}; }
};

// The same when the frame's composition has filled every entry up front.
struct FilledPhongStyle {
    static constexpr int values = 2;
    const Float3* points;
    const float* intensities;
    void polygon(const uint16_t*) {}
    void corner(Corners<2>& c, int slot, uint16_t v) const { put_corner(c, slot, points[v], intensities[v]); }
    raster_detail::GouraudRule rule() const { return {}; }
};

// Texture coordinates from the x and y of a per-vertex vector: the rotated
// normal for the environment map, the object-space point for the texture map.
struct TexturedStyle {
    static constexpr int values = 3;
    const Float3* points;
    const Float3* coords;
    const uint8_t* texels;
    void polygon(const uint16_t*) {}
    void corner(Corners<3>& c, int slot, uint16_t v) const { put_corner(c, slot, points[v], coords[v].x, coords[v].y); }
    raster_detail::TextureRule rule() const { return {texels}; }
};

PassBand whole_frame(const RenderContext& frame) { return PassBand{RowBand{0, frame.target.height}, nullptr, nullptr, 0}; }

// The passes' bodies, inlined into a portable and a wide copy of each.
using BandPass = void (*)(RenderContext& frame, const PassBand& band);

inline __attribute__((always_inline)) void envmap_band(RenderContext& frame, const PassBand& band) {
    TexturedStyle style{frame.scene.lwopoints3, frame.scene.lwonormals3, frame.texture};
    walk_polygons(frame, style, band);
}

inline __attribute__((always_inline)) void texturemap_band(RenderContext& frame, const PassBand& band) {
    TexturedStyle style{frame.scene.lwopoints3, frame.scene.lwopoints2, frame.texture};
    walk_polygons(frame, style, band);
}

inline __attribute__((always_inline)) void lightsourced_band(RenderContext& frame, const PassBand& band) {
    LightsourcedStyle style{frame.scene.lwopoints3, frame.light.light_rot};
    walk_polygons(frame, style, band);
}

inline __attribute__((always_inline)) void phong_band(RenderContext& frame, const PassBand& band) {
    FilledPhongStyle style{frame.scene.lwopoints3, frame.scene.lwofis};
    walk_polygons(frame, style, band);
}

inline __attribute__((always_inline)) void zlight_band(RenderContext& frame, const PassBand& band) {
    ZlightStyle style{frame.scene.lwopoints3};
    walk_polygons(frame, style, band);
}

template <BandPass Pass>
void portable_band(RenderContext& frame, const PassBand& band) {
    Pass(frame, band);
}

#if OMBIX_X86_WIDE
template <BandPass Pass>
OMBIX_WIDE_TARGET void wide_band(RenderContext& frame, const PassBand& band) {
    Pass(frame, band);
}
#endif

// The pass in the form use_wide_paths() picks.
template <BandPass Pass>
void draw_band(RenderContext& frame, const PassBand& band) {
#if OMBIX_X86_WIDE
    if (use_wide_paths()) return wide_band<Pass>(frame, band);
#endif
    portable_band<Pass>(frame, band);
}

}  // namespace

void draw_envmap(RenderContext& frame, const PassBand& band) { draw_band<envmap_band>(frame, band); }
void draw_texturemap(RenderContext& frame, const PassBand& band) { draw_band<texturemap_band>(frame, band); }
void draw_lightsourced(RenderContext& frame, const PassBand& band) { draw_band<lightsourced_band>(frame, band); }
void draw_phong(RenderContext& frame, const PassBand& band) { draw_band<phong_band>(frame, band); }
void draw_zlight(RenderContext& frame, const PassBand& band) { draw_band<zlight_band>(frame, band); }

void draw_envmap(RenderContext& frame) { draw_envmap(frame, whole_frame(frame)); }
void draw_texturemap(RenderContext& frame) { draw_texturemap(frame, whole_frame(frame)); }
void draw_lightsourced(RenderContext& frame) { draw_lightsourced(frame, whole_frame(frame)); }
void draw_phong(RenderContext& frame) {
    PhongStyle style{frame.scene.lwopoints3, frame.scene.lwonormals3, frame.scene.lwofis, frame.light.light_rot};
    walk_polygons(frame, style, whole_frame(frame));
}
void draw_zlight(RenderContext& frame) { draw_zlight(frame, whole_frame(frame)); }
