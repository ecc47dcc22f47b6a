#include "render/triangle_list.h"

#include <cstddef>

#include "base/cpu_features.h"

#include "render/context.h"
#include "render/fan_table.h"
#include "render/raster.h"
#include "render/raster_scan.h"
#include "scene/scene.h"

#if OMBIX_X86_WIDE
#include <immintrin.h>
#endif

namespace {

// The points of a polygon this many on are fetched ahead: they are read at
// random, and were written by the threads that projected them, so a read
// that has to wait for them holds up the polygons after it. The starts of
// the polygons have this many more places, which repeat the last one, so the
// look ahead needs no test.
constexpr int32_t prefetch_ahead = 16;

}  // namespace

bool TriangleList::build(const SceneData& scene) {
    release();
    const uint16_t* const words = scene.lwopolys;
    const int64_t word_count = scene.polygon_word_count();
    int64_t polygons = 0;
    for (int64_t k = 0; k < word_count; k += words[k] + 2)
        if (words[k] >= 3) ++polygons;
    starts_.reset(allocate_array<uint32_t>(polygons + prefetch_ahead));
    first_triangle_.reset(allocate_array<uint32_t>(polygons + 1));
    if (!starts_ || !first_triangle_) {
        release();
        return false;
    }
    int64_t polygon = 0, triangles = 0;
    for (int64_t k = 0; k < word_count; k += words[k] + 2) {
        if (words[k] < 3) continue;
        starts_[polygon] = static_cast<uint32_t>(k);
        first_triangle_[polygon] = static_cast<uint32_t>(triangles);
        triangles += words[k] - 2;
        ++polygon;
    }
    first_triangle_[polygon] = static_cast<uint32_t>(triangles);
    for (int64_t ahead = polygons; ahead < polygons + prefetch_ahead; ++ahead)
        starts_[ahead] = polygons > 0 ? starts_[polygons - 1] : 0;
    triangles_.reset(allocate_array<ListedTriangle>(triangles));
    bin_first_.reset(allocate_array<int32_t>(static_cast<int64_t>(max_parts) * (max_bands + 1)));
    entries_.reset(allocate_array<ListedTriangle>(2 * triangles + entry_spare * max_parts));
    if (!triangles_ || !bin_first_ || !entries_) {
        release();
        return false;
    }
    polygon_count_ = static_cast<int32_t>(polygons);
    triangle_count_ = triangles;
    return true;
}

void TriangleList::release() {
    starts_.reset();
    first_triangle_.reset();
    triangles_.reset();
    bin_first_.reset();
    entries_.reset();
    polygon_count_ = 0;
    triangle_count_ = 0;
    parts_ = 0;
}

void TriangleList::begin_frame(int32_t parts, DrawBands bands) {
    // Frame 0 is never listed for, so that no part counts as listed before
    // its first frame; when the count comes round, every part's is made 0.
    if (++frame_ == 0) {
        for (std::atomic<uint32_t>& listed : listed_frame_) listed.store(0, std::memory_order_relaxed);
        frame_ = 1;
    }
    parts_ = parts < 1 ? 1 : parts > max_parts ? max_parts : parts;
    if (bands.count < 1) bands.count = 1;
    if (bands.count > max_bands) bands.count = max_bands;
    bands_ = bands;
    band_table_ = bands.height <= band_table_rows;
    // Band by band, as a search for each row would cost a few microseconds
    // of the frame's serial part.
    if (band_table_)
        for (int32_t band = 0; band < bands.count; ++band) {
            const RowBand rows = bands.rows(band);
            const int32_t first = rows.begin > 6 ? rows.begin : 6;
            const int32_t end = rows.end < bands.height - 5 ? rows.end : bands.height - 5;
            for (int32_t row = first; row < end; ++row) band_of_row_[row] = static_cast<uint8_t>(band);
        }
}

namespace {

using raster_detail::IntLanes;
using raster_detail::Lanes;

template <typename V, typename T>
inline V load_lanes(const T* from) {
    V v;
    __builtin_memcpy(&v, from, sizeof v);
    return v;
}

// The listed triangles are written four bytes at a time, each lane's four
// words put together in lanes: corner[0] | corner[1] << 16,
// corner[2] | top << 16, bottom | first_band << 16 | last_band << 24, and
// the polygon.
static_assert(sizeof(ListedTriangle) == 16 && offsetof(ListedTriangle, top) == 6 &&
                  offsetof(ListedTriangle, bottom) == 8 && offsetof(ListedTriangle, first_band) == 10 &&
                  offsetof(ListedTriangle, last_band) == 11 && offsetof(ListedTriangle, polygon) == 12,
              "the listed triangle's words as list_staged puts them together");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the words are put together for little-endian memory");

// Lane k of the result: words[0][k], words[1][k], words[2][k], words[3][k].
inline void transpose(IntLanes (&words)[4]) {
    const IntLanes low01 = __builtin_shufflevector(words[0], words[1], 0, 4, 1, 5);
    const IntLanes high01 = __builtin_shufflevector(words[0], words[1], 2, 6, 3, 7);
    const IntLanes low23 = __builtin_shufflevector(words[2], words[3], 0, 4, 1, 5);
    const IntLanes high23 = __builtin_shufflevector(words[2], words[3], 2, 6, 3, 7);
    words[0] = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
    words[1] = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
    words[2] = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
    words[3] = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
}

constexpr int32_t band_steps = TriangleList::max_bands + 1;

// The band of a row from 6 to height - 6: from the frame's table, or worked
// out for each row of a frame too tall for it.
struct TableBand {
    const uint8_t* band_of_row;
    uint32_t operator()(int32_t row) const { return band_of_row[row]; }
};
struct ComputedBand {
    DrawBands bands;
    uint32_t operator()(int32_t row) const { return static_cast<uint32_t>(bands.band_of(row)); }
};

// The listing of one part's triangles. The outcomes that vary from one
// triangle to the next (the facing test, the three compare-and-swaps of the
// corners, whether a triangle reaches a row) are random, and a branch on
// each costs far more than the rest of the work: none is branched on. The
// fan triangles of every polygon are staged, and the facing test only says
// whether they stay (those of a polygon not drawn are overwritten by the
// next); the staged ones are sorted and clamped four at a time in lanes
// with mask selects, each lane the same arithmetic as one triangle alone.
//
// In a wide form (Wide) the staged triangles are listed by a copy of the
// same code compiled with the wide instructions, which have the lanes'
// minimum, maximum and select as single instructions.
template <class BandOf, bool Wide>
class PartLister {
public:
    static constexpr int32_t staged_room = 256;

    PartLister(ListedTriangle* out, int32_t first_row, int32_t last_row, BandOf band_of)
        : out_(out), first_row_(first_row), last_row_(last_row), band_of_(band_of) {}

    // Stages triangle (a, b, c) of polygon, with its corners' rows (y), in
    // place count; returns the count of staged triangles, one more if keep
    // is 1. The count is the caller's, kept in a register from one triangle
    // to the next.
    int32_t stage(int32_t count, uint16_t a, uint16_t b, uint16_t c, float ya, float yb, float yc, uint32_t polygon,
                  int32_t keep) {
        v0_[count] = a;
        v1_[count] = b;
        v2_[count] = c;
        y0_[count] = ya;
        y1_[count] = yb;
        y2_[count] = yc;
        polygon_[count] = static_cast<int32_t>(polygon);
        count += keep;
        if (count == staged_room) {
            flush(count);
            count = 0;
        }
        return count;
    }

    // The rest of the fan of polygon (index, its n corners), after its first
    // triangle; out of the loop over the polygons, which mostly have three.
    __attribute__((noinline)) int32_t stage_fan(int32_t count, const Float3* points, const uint16_t* index, int32_t n,
                                                uint32_t polygon, int32_t keep) {
        for (int32_t i = 2; i < n - 1; ++i)
            count = stage(count, index[0], index[i], index[i + 1], points[index[0]].y, points[index[i]].y,
                          points[index[i + 1]].y, polygon, keep);
        return count;
    }

    // The count staged triangles four at a time: rows by the fillers'
    // conversion T(y), the rows they reach, their corners sorted by row as
    // the fillers sort them; then each that reaches a row is listed and
    // counted in the bands it reaches.
    void flush(int32_t count) {
#if OMBIX_X86_WIDE
        if constexpr (Wide) return flush_wide(count);
#endif
        flush_portable(count);
    }

private:
    __attribute__((noinline)) void flush_portable(int32_t count) { list_staged(count); }
#if OMBIX_X86_WIDE
    __attribute__((noinline)) OMBIX_WIDE_TARGET void flush_wide(int32_t count) { list_staged(count); }
#endif

    inline __attribute__((always_inline)) void list_staged(int32_t count) {
        using raster_detail::max;
        using raster_detail::min;
        using raster_detail::select;
        const IntLanes first_rows = IntLanes{} + first_row_, last_rows = IntLanes{} + last_row_;
        ListedTriangle* out = out_;
        for (int32_t s = 0; s < count; s += 4) {
            IntLanes v0 = load_lanes<IntLanes>(v0_ + s);
            IntLanes v1 = load_lanes<IntLanes>(v1_ + s);
            IntLanes v2 = load_lanes<IntLanes>(v2_ + s);
            Lanes y0 = load_lanes<Lanes>(y0_ + s);
            Lanes y1 = load_lanes<Lanes>(y1_ + s);
            Lanes y2 = load_lanes<Lanes>(y2_ + s);
            const IntLanes row0 = reinterpret_cast<IntLanes>(raster_detail::to_fixed_sat(y0));
            const IntLanes row1 = reinterpret_cast<IntLanes>(raster_detail::to_fixed_sat(y1));
            const IntLanes row2 = reinterpret_cast<IntLanes>(raster_detail::to_fixed_sat(y2));
            const IntLanes top = max(min(min(row0, row1), row2), first_rows);
            const IntLanes bottom = min(max(max(row0, row1), row2), last_rows);
            raster_detail::sort_step(v0, y0, v1, y1);
            raster_detail::sort_step(v1, y1, v2, y2);
            raster_detail::sort_step(v0, y0, v1, y1);
            // 1 where listed. The rows of the bands' lookup lie within
            // first_row .. last_row for the triangles not listed as well.
            alignas(16) int32_t keep[4], top_row[4], bottom_row[4];
            const IntLanes listed = -(top <= bottom);
            __builtin_memcpy(keep, &listed, sizeof keep);
            const IntLanes tops = min(top, last_rows), bottoms = max(bottom, first_rows);
            __builtin_memcpy(top_row, &tops, sizeof top_row);
            __builtin_memcpy(bottom_row, &bottoms, sizeof bottom_row);
            uint32_t first_band[4], last_band[4];
            for (int k = 0; k < 4; ++k) {
                first_band[k] = band_of_(top_row[k]);
                last_band[k] = band_of_(bottom_row[k]);
            }
            const IntLanes band_pairs = IntLanes{static_cast<int32_t>(first_band[0] | last_band[0] << 8),
                                                 static_cast<int32_t>(first_band[1] | last_band[1] << 8),
                                                 static_cast<int32_t>(first_band[2] | last_band[2] << 8),
                                                 static_cast<int32_t>(first_band[3] | last_band[3] << 8)};
            const IntLanes low_half = IntLanes{} + 0xFFFF;
            IntLanes words[4] = {v0 | v1 << 16, v2 | tops << 16, (bottoms & low_half) | band_pairs << 16,
                                 load_lanes<IntLanes>(polygon_ + s)};
            transpose(words);
            const int32_t lanes = count - s < 4 ? count - s : 4;
            for (int32_t k = 0; k < lanes; ++k) {
                __builtin_memcpy(out, &words[k], sizeof *out);
                steps[k][first_band[k]] += keep[k];
                steps[k][last_band[k] + 1] -= keep[k];
                out += keep[k];
            }
        }
        out_ = out;
    }

public:
    ListedTriangle* out() const { return out_; }

    // How many triangles reach each band, counted as steps: +1 at the first
    // band a triangle reaches, -1 after its last; one count for each lane,
    // so that consecutive triangles in one band do not wait on each other.
    int32_t steps[4][band_steps] = {};

private:
    ListedTriangle* out_;
    const int32_t first_row_, last_row_;
    const BandOf band_of_;
    alignas(16) int32_t v0_[staged_room] = {};
    alignas(16) int32_t v1_[staged_room] = {};
    alignas(16) int32_t v2_[staged_room] = {};
    alignas(16) float y0_[staged_room] = {};
    alignas(16) float y1_[staged_room] = {};
    alignas(16) float y2_[staged_room] = {};
    alignas(16) int32_t polygon_[staged_room] = {};
};

// Lists polygons begin .. end - 1 of a part into out on; returns the end of
// its list, with each band's steps.
template <bool Wide, class BandOf>
inline __attribute__((always_inline)) ListedTriangle* list_polygons(const RenderContext& frame,
                                                                    const uint32_t* starts, int32_t begin,
                                                                    int32_t end, BandOf band_of, ListedTriangle* out,
                                                                    int32_t (&steps)[band_steps]) {
    const uint16_t* const words = frame.scene.lwopolys;
    const Float3* const points = frame.scene.lwopoints3;
    // Bit 0: a polygon facing away is drawn; bit 1: one facing the viewer.
    const bool all_drawn = frame.flags.doubleside != 0;
    const uint32_t facing_drawn = (all_drawn || frame.flags.flipped == 1 ? 1u : 0u) |
                                  (all_drawn || frame.flags.flipped == 0 ? 2u : 0u);
    // The rows a triangle can draw: those of its corners' rows T(y) and
    // between, within 6 .. height - 6.
    PartLister<BandOf, Wide> lister(out, 6, frame.target.height - 6, band_of);
    int32_t staged = 0;
    for (int32_t polygon = begin; polygon < end; ++polygon) {
        const uint16_t* const ahead = words + starts[polygon + prefetch_ahead] + 1;
        __builtin_prefetch(points + ahead[0]);
        __builtin_prefetch(points + ahead[1]);
        __builtin_prefetch(points + ahead[2]);
        const uint16_t* const w = words + starts[polygon];
        const int32_t n = w[0];
        const uint16_t* const index = w + 1;
        const Float3& p1 = points[index[0]];
        const Float3& p2 = points[index[1]];
        const Float3& p3 = points[index[2]];
        // Clockwise on the screen (rows grow downwards) is front; zero area
        // is not.
        const uint32_t front = (p2.x - p1.x) * (p3.y - p1.y) > (p2.y - p1.y) * (p3.x - p1.x);
        const int32_t drawn = static_cast<int32_t>(facing_drawn >> front & 1u);
        const uint32_t number = starts[polygon] + 1;
        staged = lister.stage(staged, index[0], index[1], index[2], p1.y, p2.y, p3.y, number, drawn);
        if (n > 3) staged = lister.stage_fan(staged, points, index, n, number, drawn);
    }
    lister.flush(staged);
    for (int32_t b = 0; b < band_steps; ++b)
        steps[b] = lister.steps[0][b] + lister.steps[1][b] + lister.steps[2][b] + lister.steps[3][b];
    return lister.out();
}

// The portable and the wide form of the listing, the form use_wide_paths()
// picks.
template <class BandOf>
ListedTriangle* list_portable(const RenderContext& frame, const uint32_t* starts, int32_t begin, int32_t end,
                              BandOf band_of, ListedTriangle* out, int32_t (&steps)[band_steps]) {
    return list_polygons<false>(frame, starts, begin, end, band_of, out, steps);
}

#if OMBIX_X86_WIDE
template <class BandOf>
OMBIX_WIDE_TARGET ListedTriangle* list_wide(const RenderContext& frame, const uint32_t* starts, int32_t begin,
                                            int32_t end, BandOf band_of, ListedTriangle* out,
                                            int32_t (&steps)[band_steps]) {
    return list_polygons<true>(frame, starts, begin, end, band_of, out, steps);
}
#endif

#if OMBIX_X86_WIDE
// The listing of fan table triangles first .. end - 1 (a part's, which
// begins with a polygon's first triangle), eight at a time in the wide
// lanes: their corners' columns and rows gathered from the points, the
// facing test, the rows, the clamps and the corners' sort in the lanes, each
// lane the same arithmetic as list_polygons does for one triangle; then the
// eight records put together in the lanes and each written, kept or not, to
// the next place, which only a kept one moves on from. Nothing is branched on
// that varies from one triangle to the next, but the facing of triangles
// that continue a polygon.
// raster_detail::sort_step in eight lanes: corner u and w exchanged where
// u's row is greater.
OMBIX_WIDE_TARGET inline void sort_step_wide(__m256i& u, __m256& yu, __m256i& w, __m256& yw) {
    const __m256 swap = _mm256_cmp_ps(yu, yw, _CMP_GT_OQ);
    const __m256i swap_int = _mm256_castps_si256(swap);
    const __m256i first = _mm256_blendv_epi8(u, w, swap_int), second = _mm256_blendv_epi8(w, u, swap_int);
    const __m256 first_y = _mm256_blendv_ps(yu, yw, swap), second_y = _mm256_blendv_ps(yw, yu, swap);
    u = first;
    w = second;
    yu = first_y;
    yw = second_y;
}

template <class BandOf>
OMBIX_WIDE_TARGET ListedTriangle* list_fans_wide(const RenderContext& frame, const FanTable& fans, int64_t first,
                                                 int64_t end, BandOf band_of, ListedTriangle* out,
                                                 int32_t (&steps)[band_steps]) {
    constexpr int32_t group = FanTable::group;
    static_assert(group == 8, "a group fills the eight lanes");
    const Float3* const points = frame.scene.lwopoints3;
    const bool all_drawn = frame.flags.doubleside != 0;
    const uint32_t front_kept = all_drawn || frame.flags.flipped == 0 ? 0xFFu : 0u;
    const uint32_t back_kept = all_drawn || frame.flags.flipped == 1 ? 0xFFu : 0u;
    const __m256i first_rows = _mm256_set1_epi32(6), last_rows = _mm256_set1_epi32(frame.target.height - 6);
    const __m256 saturated = _mm256_set1_ps(2147483648.0f);
    const __m256i low_half = _mm256_set1_epi32(0xFFFF);
    const uint8_t* const continues = fans.continues();
    // Counted by lane, as list_polygons counts them.
    int32_t lane_steps[4][band_steps] = {};
    bool last_faced = false;
    // The last group of a part, when it has fewer than eight triangles:
    // copied, the lanes past its end repeating its first triangle.
    alignas(16) uint16_t tail_corners[3][group];
    alignas(32) uint32_t tail_polygons[group];
    // How far ahead the groups' points are asked for: they are read at
    // random, and were written by the threads that projected them.
    constexpr int64_t ahead = 2 * group;
    for (int64_t t = first; t < end; t += group) {
        const int32_t n = end - t < group ? static_cast<int32_t>(end - t) : group;
        const uint16_t* corner[3] = {fans.corner(0) + t, fans.corner(1) + t, fans.corner(2) + t};
        const uint32_t* polygon = fans.polygon() + t;
        uint32_t continued = 0;
        if (n == group) {
            // The group's bits from the table's groups of eight, which this
            // one may straddle; a whole group ends within the table.
            const int64_t g = t / group;
            const int32_t shift = static_cast<int32_t>(t % group);
            continued = shift == 0 ? continues[g] : ((continues[g] | continues[g + 1] << 8) >> shift) & 0xFFu;
            if (t + ahead + group <= end)
                for (int k = 0; k < 3; ++k)
                    for (int r = 0; r < group; ++r) __builtin_prefetch(points + corner[k][ahead + r]);
        } else {
            for (int32_t r = 0; r < group; ++r) {
                const int32_t from = r < n ? r : 0;
                for (int k = 0; k < 3; ++k) tail_corners[k][r] = corner[k][from];
                tail_polygons[r] = polygon[from];
                if (r < n) continued |= ((continues[(t + r) / group] >> ((t + r) % group)) & 1u) << r;
            }
            for (int k = 0; k < 3; ++k) corner[k] = tail_corners[k];
            polygon = tail_polygons;
        }
        __m256i v[3], row[3];
        __m256 x[3], y[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(corner[k])));
            // Each point's column and row are next to each other: one load
            // of both for each, two points to a half.
            const auto pair = [&](int lane) {
                const auto* const at = reinterpret_cast<const __m128i*>(points + corner[k][lane]);
                const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(at));
                return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(points + corner[k][lane + 1]));
            };
            const __m256 low = _mm256_set_m128(pair(4), pair(0));   // x0 y0 x1 y1 | x4 y4 x5 y5
            const __m256 high = _mm256_set_m128(pair(6), pair(2));  // x2 y2 x3 y3 | x6 y6 x7 y7
            x[k] = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
            y[k] = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
            // The fillers' conversion T(y): the truncation, made the highest
            // value from 2^31 on (it gives the lowest there, and for NaN).
            row[k] = _mm256_xor_si256(_mm256_cvttps_epi32(y[k]),
                                      _mm256_castps_si256(_mm256_cmp_ps(y[k], saturated, _CMP_GE_OQ)));
        }
        // Clockwise on the screen (rows grow downwards) is front; zero area
        // is not. A triangle that continues its polygon takes the outcome of
        // the one before, in order.
        const __m256 across = _mm256_mul_ps(_mm256_sub_ps(x[1], x[0]), _mm256_sub_ps(y[2], y[0]));
        const __m256 down = _mm256_mul_ps(_mm256_sub_ps(y[1], y[0]), _mm256_sub_ps(x[2], x[0]));
        const uint32_t front = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(across, down, _CMP_GT_OQ)));
        uint32_t faced = (front & front_kept) | (~front & back_kept & 0xFFu);
        if (continued != 0) {
            uint32_t before = last_faced ? 1u : 0u;
            for (int r = 0; r < group; ++r) {
                if ((continued >> r) & 1) faced = (faced & ~(1u << r)) | (before << r);
                before = (faced >> r) & 1;
            }
        }
        last_faced = (faced >> (group - 1)) & 1;
        const __m256i top =
            _mm256_max_epi32(_mm256_min_epi32(_mm256_min_epi32(row[0], row[1]), row[2]), first_rows);
        const __m256i bottom =
            _mm256_min_epi32(_mm256_max_epi32(_mm256_max_epi32(row[0], row[1]), row[2]), last_rows);
        const uint32_t empty =
            static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(top, bottom))));
        const uint32_t present = (1u << n) - 1u;
        const uint32_t kept = faced & ~empty & present;
        // The corners sorted by row with the fillers' three compare-and-swaps.
        sort_step_wide(v[0], y[0], v[1], y[1]);
        sort_step_wide(v[1], y[1], v[2], y[2]);
        sort_step_wide(v[0], y[0], v[1], y[1]);
        // The rows of the bands' lookup lie within the drawn rows for the
        // triangles not listed as well.
        alignas(32) int32_t tops[group], bottoms[group], band_pairs[group];
        const __m256i top_in = _mm256_min_epi32(top, last_rows), bottom_in = _mm256_max_epi32(bottom, first_rows);
        _mm256_store_si256(reinterpret_cast<__m256i*>(tops), top_in);
        _mm256_store_si256(reinterpret_cast<__m256i*>(bottoms), bottom_in);
        for (int r = 0; r < group; ++r) {
            const uint32_t first_band = band_of(tops[r]), last_band = band_of(bottoms[r]);
            const int32_t keep = static_cast<int32_t>((kept >> r) & 1);
            band_pairs[r] = static_cast<int32_t>(first_band | last_band << 8);
            lane_steps[r & 3][first_band] += keep;
            lane_steps[r & 3][last_band + 1] -= keep;
        }
        // The records' words, corner[0] | corner[1] << 16,
        // corner[2] | top << 16, bottom | first_band << 16 | last_band << 24
        // and the polygon, turned into a record in each lane: records r and
        // r + 4 in the halves of record[r].
        const __m256i w0 = _mm256_or_si256(v[0], _mm256_slli_epi32(v[1], 16));
        const __m256i w1 = _mm256_or_si256(v[2], _mm256_slli_epi32(top_in, 16));
        const __m256i w2 = _mm256_or_si256(
            _mm256_and_si256(bottom_in, low_half),
            _mm256_slli_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(band_pairs)), 16));
        const __m256i w3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(polygon));
        const __m256i w01_low = _mm256_unpacklo_epi32(w0, w1), w01_high = _mm256_unpackhi_epi32(w0, w1);
        const __m256i w23_low = _mm256_unpacklo_epi32(w2, w3), w23_high = _mm256_unpackhi_epi32(w2, w3);
        const __m256i record[4] = {_mm256_unpacklo_epi64(w01_low, w23_low), _mm256_unpackhi_epi64(w01_low, w23_low),
                                   _mm256_unpacklo_epi64(w01_high, w23_high),
                                   _mm256_unpackhi_epi64(w01_high, w23_high)};
        // Written at the next place whether kept or not: that place lies
        // within the part, as no more triangles were kept before than
        // there are before this one.
        const auto write = [&](int r, __m128i words) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
            out += (kept >> r) & 1;
        };
        if (n == group) {
            for (int r = 0; r < 4; ++r) write(r, _mm256_castsi256_si128(record[r]));
            for (int r = 0; r < 4; ++r) write(r + 4, _mm256_extracti128_si256(record[r], 1));
        } else {
            for (int r = 0; r < n; ++r)
                write(r, r < 4 ? _mm256_castsi256_si128(record[r]) : _mm256_extracti128_si256(record[r - 4], 1));
        }
    }
    for (int32_t b = 0; b < band_steps; ++b)
        steps[b] = lane_steps[0][b] + lane_steps[1][b] + lane_steps[2][b] + lane_steps[3][b];
    return out;
}
#endif

// Polygons begin .. end - 1, their fan triangles first_triangle[begin] on:
// from the object's fan table (fans, null for none) where the wide form
// reads one, else from the polygon stream.
template <class BandOf>
ListedTriangle* list_part(const RenderContext& frame, const FanTable* fans, const uint32_t* starts,
                          const uint32_t* first_triangle, int32_t begin, int32_t end, BandOf band_of,
                          ListedTriangle* out, int32_t (&steps)[band_steps]) {
#if OMBIX_X86_WIDE
    if (use_wide_paths()) {
        if (fans)
            return list_fans_wide(frame, *fans, first_triangle[begin], first_triangle[end], band_of, out, steps);
        return list_wide(frame, starts, begin, end, band_of, out, steps);
    }
#else
    (void)fans;
    (void)first_triangle;
#endif
    return list_portable(frame, starts, begin, end, band_of, out, steps);
}

}  // namespace

void TriangleList::list(const RenderContext& frame, int32_t part) {
    fill_part(frame, part);
    listed_frame_[part].store(frame_, std::memory_order_release);
}

void TriangleList::fill_part(const RenderContext& frame, int32_t part) {
    // Every part writes only the places of its own polygons' triangles.
    const int32_t begin = part_start(part), end = part_start(part + 1);
    ListedTriangle* const start = triangles_.get() + first_triangle_[begin];
    const DrawBands bands = bands_;
    int32_t* const bin_first = bin_first_.get() + part * (max_bands + 1);
    for (int32_t b = 0; b <= bands.count; ++b) bin_first[b] = 0;
    overflowed_[part] = false;
    listed_[part] = 0;
    // A frame too low for any row to be drawn lists nothing.
    if (frame.target.height - 6 < 6) return;

    // The fan table, when it is the object's: it has the same triangles.
    const FanTable* const fans = frame.fans && frame.fans->count() == triangle_count_ ? frame.fans : nullptr;
    int32_t steps[band_steps];
    const ListedTriangle* const listed_end =
        band_table_ ? list_part(frame, fans, starts_.get(), first_triangle_.get(), begin, end,
                                TableBand{band_of_row_}, start, steps)
                    : list_part(frame, fans, starts_.get(), first_triangle_.get(), begin, end, ComputedBand{bands},
                                start, steps);
    const int32_t count = static_cast<int32_t>(listed_end - start);
    listed_[part] = count;

    // The bins' sizes, then where each begins. Each bin is followed by a
    // spare place (see below), so bin b begins at bin_first[b] + b.
    int64_t entries = 0;
    for (int32_t b = 0, reaching = 0; b < bands.count; ++b) {
        reaching += steps[b];
        bin_first[b] = static_cast<int32_t>(entries);
        entries += reaching;
    }
    bin_first[bands.count] = static_cast<int32_t>(entries);
    overflowed_[part] = entries + bands.count > entry_room(part);
    if (overflowed_[part]) return;
    // Each triangle copied into the bins of the bands it reaches, in order.
    // Most reach one band or two, at random: the copy is written to the
    // next place of the band after its first whether it reaches that band or
    // not, and counted there only if it does. A place written and not counted
    // is written again by a later triangle of that band, or is the spare
    // place after its bin, which is never read; next[bands.count] is the
    // spare place of the last bin.
    int32_t next[max_bands + 1];
    for (int32_t b = 0; b <= bands.count; ++b) next[b] = bin_first[b] + b;
    next[bands.count] -= 1;
    // A triangle is copied as one 16-byte word: copied field by field it
    // is five stores, and the stores wait for bins that other threads read
    // the frame before.
    ListedTriangle* const bins = entries_.get() + entry_start(part);
    const auto copy = [&](int32_t place, IntLanes words) __attribute__((always_inline)) {
        __builtin_memcpy(bins + place, &words, sizeof words);
    };
    for (int32_t t = 0; t < count; ++t) {
        const IntLanes triangle = load_lanes<IntLanes>(start + t);
        const int32_t first = start[t].first_band, last = start[t].last_band;
        copy(next[first]++, triangle);
        copy(next[first + 1], triangle);
        next[first + 1] += last > first;
        for (int32_t b = first + 2; b <= last; ++b) copy(next[b]++, triangle);
    }
}
