#include "render/band_order.h"

#include "render/triangle_list.h"

const int32_t* BandOrder::plan(int32_t count, int32_t team) {
    if (count < 1) count = 1;
    if (count > max_bands) count = max_bands;
    if (team < 1) team = 1;
    if (count != count_ || team != team_) {
        count_ = count;
        team_ = team;
        for (int32_t band = 0; band < count; ++band) order_[band] = band;
    }
    return order_;
}

DrawBands BandOrder::bands(int32_t height, int32_t count, int32_t width) {
    if (count < 1) count = 1;
    if (count > max_bands) count = max_bands;
    if (height != bands_.height || count != bands_.count || width != width_) {
        bands_ = DrawBands{height, count};
        width_ = width;
        cut_ = false;
    }
    return cut_ ? DrawBands{height, count, starts_} : DrawBands{height, count};
}

// Work is counted in 1/1024 of a triangle's. Clearing a row (3 bytes per
// column: the background and the depth) costs about as much as a triangle
// for every 1024 columns. A band keeps at least min_rows rows where the
// frame has them.
namespace {
constexpr int64_t triangle_work = 1024;
constexpr int32_t min_rows = 4;

// Rows begin .. end cut evenly into count bands from starts[0] on.
void cut_evenly(int32_t* starts, int32_t begin, int32_t end, int32_t count) {
    for (int32_t k = 0; k < count; ++k) starts[k] = begin + band_start(end - begin, k, count);
}
}  // namespace

void BandOrder::cut_rows(const int64_t* size) {
    const DrawBands old = cut_ ? DrawBands{bands_.height, bands_.count, starts_} : DrawBands{bands_.height, bands_.count};
    const int32_t count = bands_.count, first = 6, end = bands_.height - 5;
    if (count < 2 || end - first < count) return;
    // The drawn rows of each band of the frame before, and the rows from the
    // first band that had triangles to the end of the last.
    int32_t top[max_bands], bottom[max_bands];
    int32_t busy_top = end, busy_end = first;
    for (int32_t band = 0; band < count; ++band) {
        top[band] = band == 0 ? first : old.rows(band).begin;
        bottom[band] = band == count - 1 ? end : old.rows(band).end;
        if (size[band] == 0) continue;
        if (top[band] < busy_top) busy_top = top[band];
        busy_end = bottom[band];
    }
    if (busy_top >= busy_end) return;
    // As many bands over the busy rows as an even cut gives them, so that no
    // more triangles are cut by the bands' edges than there; the others share
    // the empty rows above and below evenly, at least one row each.
    const int32_t above = busy_top - first, below = end - busy_end;
    int32_t busy = static_cast<int32_t>((static_cast<int64_t>(count) * (busy_end - busy_top) + (end - first) / 2) /
                                        (end - first));
    if (busy < 1) busy = 1;
    if (busy > count) busy = count;
    int32_t empty_above = above + below > 0 ? static_cast<int32_t>(static_cast<int64_t>(count - busy) * above /
                                                                     (above + below))
                                            : 0;
    int32_t empty_below = count - busy - empty_above;
    if (empty_above > above) empty_above = above;
    if (empty_below > below) empty_below = below;
    busy = count - empty_above - empty_below;

    // The busy rows cut so that each band would have had the same work: the
    // triangles of each band before spread over its rows, and each row's
    // clearing. Band k of them begins after the row where the work from
    // their top reaches k / busy of theirs.
    int32_t starts[max_bands + 1];
    cut_evenly(starts, first, busy_top, empty_above);
    starts[empty_above] = busy_top;
    int64_t row_work[max_bands], total = 0;
    for (int32_t band = 0; band < count; ++band) {
        const int32_t rows = bottom[band] - top[band] > 0 ? bottom[band] - top[band] : 1;
        row_work[band] = size[band] * triangle_work / rows + width_;
    }
    for (int32_t row = busy_top, band = 0; row < busy_end; ++row) {
        while (band < count - 1 && row >= top[band + 1]) ++band;
        total += row_work[band];
    }
    int64_t done = 0;
    int32_t next = 1;
    for (int32_t row = busy_top, band = 0; row < busy_end && next < busy; ++row) {
        while (band < count - 1 && row >= top[band + 1]) ++band;
        done += row_work[band];
        while (next < busy && done * busy >= total * next) starts[empty_above + next++] = row + 1;
    }
    for (; next < busy; ++next) starts[empty_above + next] = busy_end;
    cut_evenly(starts + empty_above + busy, busy_end, end, empty_below);
    starts[count] = end;
    // Each band at least min_rows rows (fewer when the frame has fewer for
    // each): up from the top, then down from the bottom, which keeps both.
    const int32_t least = (end - first) / count < min_rows ? (end - first) / count : min_rows;
    for (int32_t k = 1; k < count; ++k)
        if (starts[k] < starts[k - 1] + least) starts[k] = starts[k - 1] + least;
    for (int32_t k = count - 1; k > 0; --k)
        if (starts[k] > starts[k + 1] - least) starts[k] = starts[k + 1] - least;
    for (int32_t k = 0; k <= count; ++k) starts_[k] = starts[k];
    cut_ = true;
}

void BandOrder::frame_done(const TriangleList& listed) {
    int64_t size[max_bands] = {};
    for (int32_t band = 0; band < count_; ++band) size[band] = listed.band_size(band);
    if (bands_.count == count_) cut_rows(size);
    // Each thread's own bands, t, t + team, ..., among themselves. Stable:
    // bands of equal size keep their order from the top. An insertion sort,
    // as std::stable_sort takes memory for its buffer and the frame loop
    // allocates nothing; there are at most max_bands.
    for (int32_t first = 0; first < team_ && first < count_; ++first) {
        for (int32_t band = first; band < count_; band += team_) {
            int32_t place = band;
            for (; place > first && size[order_[place - team_]] < size[band]; place -= team_)
                order_[place] = order_[place - team_];
            order_[place] = band;
        }
    }
}
