#include "render/triangle_list.h"

#include "render/context.h"
#include "render/raster.h"
#include "render/raster_scan.h"
#include "scene/scene.h"

namespace {

template <typename T>
T* allocate_array(int64_t count) {
    return static_cast<T*>(std::malloc(static_cast<std::size_t>(count > 0 ? count : 1) * sizeof(T)));
}

inline int32_t min3(int32_t a, int32_t b, int32_t c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
inline int32_t max3(int32_t a, int32_t b, int32_t c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

}  // namespace

bool TriangleList::build(const SceneData& scene) {
    release();
    const uint16_t* const words = scene.lwopolys;
    const int64_t word_count = scene.polygon_word_count();
    int64_t polygons = 0;
    for (int64_t k = 0; k < word_count; k += words[k] + 2)
        if (words[k] >= 3) ++polygons;
    starts_.reset(allocate_array<uint32_t>(polygons));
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
    parts_ = parts < 1 ? 1 : parts > max_parts ? max_parts : parts;
    if (bands.count < 1) bands.count = 1;
    if (bands.count > max_bands) bands.count = max_bands;
    bands_ = bands;
    band_table_ = bands.height <= band_table_rows;
    if (band_table_)
        for (int32_t row = 6; row <= bands.height - 6; ++row)
            band_of_row_[row] = static_cast<uint8_t>(bands.band_of(row));
}

void TriangleList::list(const RenderContext& frame, int32_t part) {
    // Every part writes only the places of its own polygons' triangles.
    const uint16_t* const words = frame.scene.lwopolys;
    const Float3* const points = frame.scene.lwopoints3;
    const bool all_drawn = frame.flags.doubleside != 0;
    const bool draw_front = frame.flags.flipped == 0;
    const bool draw_back = frame.flags.flipped == 1;
    // The rows a triangle can draw: those of its corners' rows T(y) and
    // between, within 6 .. height - 6.
    const int32_t first_row = 6;
    const int32_t last_row = frame.target.height - 6;

    const int32_t begin = part_start(part), end = part_start(part + 1);
    ListedTriangle* out = triangles_.get() + first_triangle_[begin];
    ListedTriangle* const start = out;
    // How many triangles reach each band, counted as steps: +1 at the first
    // band a triangle reaches, -1 after its last.
    const DrawBands bands = bands_;
    const bool table = band_table_;
    const uint8_t* const band_of_row = band_of_row_;
    const auto band_of = [&](int32_t row) {
        return table ? band_of_row[row] : static_cast<uint8_t>(bands.band_of(row));
    };
    int32_t* const bin_first = bin_first_.get() + part * (max_bands + 1);
    for (int32_t b = 0; b <= bands.count; ++b) bin_first[b] = 0;
    for (int32_t polygon = begin; polygon < end; ++polygon) {
        const uint16_t* const w = words + starts_[polygon];
        const int32_t n = w[0];
        const uint16_t* const index = w + 1;
        const Float3& p1 = points[index[0]];
        const Float3& p2 = points[index[1]];
        const Float3& p3 = points[index[2]];
        // Clockwise on the screen (rows grow downwards) is front; zero area
        // is not. The outcome is random from one polygon to the next: it is
        // not branched on, the triangles of a polygon not drawn are written
        // and their places reused.
        const bool front = (p2.x - p1.x) * (p3.y - p1.y) > (p2.y - p1.y) * (p3.x - p1.x);
        const bool drawn = all_drawn || (front ? draw_front : draw_back);
        for (int32_t i = 1; i < n - 1; ++i) {
            uint16_t v0 = index[0], v1 = index[i], v2 = index[i + 1];
            float y0 = points[v0].y, y1 = points[v1].y, y2 = points[v2].y;
            const int32_t row0 = to_fixed_sat(y0), row1 = to_fixed_sat(y1), row2 = to_fixed_sat(y2);
            const int32_t low = min3(row0, row1, row2), high = max3(row0, row1, row2);
            const int32_t top = low > first_row ? low : first_row;
            const int32_t bottom = high < last_row ? high : last_row;
            raster_detail::sort_step(v0, y0, v1, y1);
            raster_detail::sort_step(v1, y1, v2, y2);
            raster_detail::sort_step(v0, y0, v1, y1);
            // Listed only when drawn and able to reach a row (and counted in
            // the bins only then, without a branch either).
            const bool listed = drawn & (top <= bottom);
            const uint8_t first_band = listed ? band_of(top) : 0;
            const uint8_t last_band = listed ? band_of(bottom) : 0;
            *out = ListedTriangle{{v0, v1, v2}, static_cast<int16_t>(top), static_cast<int16_t>(bottom),
                                  first_band, last_band, static_cast<uint32_t>(polygon)};
            bin_first[first_band] += listed;
            bin_first[last_band + 1] -= listed;
            out += listed;
        }
    }
    const int32_t count = static_cast<int32_t>(out - start);
    listed_[part] = count;

    // The bins' sizes, then where each begins.
    int64_t entries = 0;
    for (int32_t b = 0, reaching = 0; b < bands.count; ++b) {
        reaching += bin_first[b];
        bin_first[b] = static_cast<int32_t>(entries);
        entries += reaching;
    }
    bin_first[bands.count] = static_cast<int32_t>(entries);
    overflowed_[part] = entries > entry_room(part);
    if (overflowed_[part]) return;
    // Each triangle's number into the bins of the bands it reaches, in order.
    int32_t next[max_bands];
    for (int32_t b = 0; b < bands.count; ++b) next[b] = bin_first[b];
    uint32_t* const bins = entries_.get() + entry_start(part);
    for (int32_t t = 0; t < count; ++t) {
        const int32_t last = start[t].last_band;
        for (int32_t b = start[t].first_band; b <= last; ++b) bins[next[b]++] = static_cast<uint32_t>(t);
    }
}
