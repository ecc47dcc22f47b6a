#include "render/triangle_list.h"

#include <cstddef>

#include "base/cpu_features.h"

#include "render/context.h"
#include "render/raster.h"
#include "render/raster_scan.h"
#include "scene/scene.h"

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
    entries_.reset(allocate_array<uint32_t>(2 * triangles + entry_spare * max_parts));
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
        const uint32_t number = static_cast<uint32_t>(polygon);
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

template <class BandOf>
ListedTriangle* list_part(const RenderContext& frame, const uint32_t* starts, int32_t begin, int32_t end,
                          BandOf band_of, ListedTriangle* out, int32_t (&steps)[band_steps]) {
#if OMBIX_X86_WIDE
    if (use_wide_paths()) return list_wide(frame, starts, begin, end, band_of, out, steps);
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

    int32_t steps[band_steps];
    const ListedTriangle* const listed_end =
        band_table_ ? list_part(frame, starts_.get(), begin, end, TableBand{band_of_row_}, start, steps)
                    : list_part(frame, starts_.get(), begin, end, ComputedBand{bands}, start, steps);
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
    // Each triangle's number into the bins of the bands it reaches, in order.
    // Most reach one band or two, at random: the number is written to the
    // next place of the band after its first whether it reaches that band or
    // not, and counted there only if it does. A place written and not counted
    // is written again by a later triangle of that band, or is the spare
    // place after its bin, which is never read; next[bands.count] is the
    // spare place of the last bin.
    int32_t next[max_bands + 1];
    for (int32_t b = 0; b <= bands.count; ++b) next[b] = bin_first[b] + b;
    next[bands.count] -= 1;
    uint32_t* const bins = entries_.get() + entry_start(part);
    for (int32_t t = 0; t < count; ++t) {
        const int32_t first = start[t].first_band, last = start[t].last_band;
        const uint32_t number = static_cast<uint32_t>(t);
        bins[next[first]++] = number;
        bins[next[first + 1]] = number;
        next[first + 1] += last > first;
        for (int32_t b = first + 2; b <= last; ++b) bins[next[b]++] = number;
    }
}
