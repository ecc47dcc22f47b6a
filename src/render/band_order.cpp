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
        timed_ = false;
    }
    for (int32_t band = 0; band < count; ++band) drawn_ns_[band] = 0;
    return cut_ ? DrawBands{height, count, starts_} : DrawBands{height, count};
}

// Work is counted in 1/1024 of a triangle's. Clearing a row (3 bytes per
// column: the background and the depth) costs about as much as a triangle
// for every 1024 columns.
namespace {
constexpr int64_t triangle_work = 1024;
// Bands of each thread, at most, over the rows that hold triangles; the rest
// of a thread's bands take the empty rows above and below.
constexpr int32_t busy_bands_per_thread = 2;

// Rows begin .. end cut evenly into count bands, their starts from starts[0]
// on.
void cut_evenly(int32_t* starts, int32_t begin, int32_t end, int32_t count) {
    for (int32_t k = 0; k < count; ++k) starts[k] = begin + band_start(end - begin, k, count);
}
}  // namespace

void BandOrder::cut_rows(const int64_t* size) {
    const int32_t count = bands_.count, first = 6, end = bands_.height - 5;
    const DrawBands old{bands_.height, count, cut_ ? starts_ : nullptr};
    // Frames with no more bands than that (few rows for each) keep the even
    // cut, as does a frame with no triangle.
    cut_ = false;
    if (busy_bands_per_thread * team_ >= count || end - first < count) return;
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
    // Over the busy rows, no more bands than an even cut has there, as each
    // edge of a band within them cuts triangles (set up in both bands).
    int32_t busy_count = static_cast<int32_t>(
        (static_cast<int64_t>(count) * (busy_end - busy_top) + (end - first) / 2) / (end - first));
    if (busy_count > busy_bands_per_thread * team_) busy_count = busy_bands_per_thread * team_;
    if (busy_count < 1) busy_count = 1;
    // The empty rows' bands, shared between those above and those below by
    // their rows, at least one row each; what the empty rows cannot hold
    // goes to the busy ones.
    const int32_t above = busy_top - first, below = end - busy_end;
    int32_t empty_above =
        above + below > 0 ? static_cast<int32_t>(static_cast<int64_t>(count - busy_count) * above / (above + below)) : 0;
    int32_t empty_below = count - busy_count - empty_above;
    if (empty_above > above) empty_above = above;
    if (empty_below > below) empty_below = below;
    const int32_t busy = count - empty_above - empty_below;

    // The busy rows cut so that each band would have had the same work: the
    // triangles of each band before spread over its rows, and each row's
    // clearing. Busy band k begins after the row where the work from their
    // top reaches k / busy of theirs.
    int32_t starts[max_bands + 1];
    cut_evenly(starts, first, busy_top, empty_above);
    int64_t row_work[max_bands], total = 0;
    for (int32_t band = 0; band < count; ++band)
        row_work[band] = size[band] * triangle_work / (bottom[band] - top[band]) + width_;
    for (int32_t row = busy_top, band = 0; row < busy_end; ++row) {
        while (row >= bottom[band]) ++band;
        total += row_work[band];
    }
    // Each row's work weighed by how long its band took, when the bands
    // said so.
    const bool timed = take_times(top, bottom, row_work);
    if (timed) {
        total = 0;
        for (int32_t row = busy_top, band = 0; row < busy_end; ++row) {
            while (row >= bottom[band]) ++band;
            total += row_work[band] * row_factor_[row];
        }
    }
    int32_t* const busy_starts = starts + empty_above;
    busy_starts[0] = busy_top;
    int64_t done = 0;
    int32_t next = 1;
    for (int32_t row = busy_top, band = 0; row < busy_end && next < busy; ++row) {
        while (row >= bottom[band]) ++band;
        done += timed ? row_work[band] * row_factor_[row] : row_work[band];
        while (next < busy && done * busy >= total * next) busy_starts[next++] = row + 1;
    }
    for (; next < busy; ++next) busy_starts[next] = busy_end;
    cut_evenly(busy_starts + busy, busy_end, end, empty_below);
    starts[count] = end;
    // Each band at least one row: up from the top, then down from the
    // bottom, which keeps both (the frame has a row for each).
    for (int32_t k = 1; k < count; ++k)
        if (starts[k] <= starts[k - 1]) starts[k] = starts[k - 1] + 1;
    for (int32_t k = count - 1; k > 0; --k)
        if (starts[k] >= starts[k + 1]) starts[k] = starts[k + 1] - 1;
    for (int32_t k = 0; k <= count; ++k) starts_[k] = starts[k];
    cut_ = true;
}

// How far each row's work falls from the triangles' count of it: its band's
// time over the work the triangles and its rows' clearing give it (the
// triangles' pixels, a thread on a slower core), as each row's mean with the
// frames before. A new time counts half, and at most twice or half the mean
// it follows, so that a band held up by the system (its thread's core
// taken) moves the next cut only a little, and a part of the object that
// costs more per triangle than the rest is followed within a few frames when
// it moves. The count itself follows the triangles from frame to frame. A
// frame whose rows have no mean yet takes its own.
bool BandOrder::take_times(const int32_t* top, const int32_t* bottom, const int64_t* row_work) {
    const int32_t count = bands_.count;
    if (bands_.height > max_timed_rows) return false;
    for (int32_t band = 0; band < count; ++band)
        if (drawn_ns_[band] == 0) return false;
    for (int32_t band = 0; band < count; ++band) {
        const int64_t work = row_work[band] * (bottom[band] - top[band]);
        const int64_t factor = (drawn_ns_[band] << factor_bits) / (work > 0 ? work : 1) + 1;
        for (int32_t row = top[band]; row < bottom[band]; ++row) {
            if (!timed_) {
                row_factor_[row] = factor;
                continue;
            }
            const int64_t mean = row_factor_[row], most = 2 * mean, least = mean / 2;
            const int64_t sample = factor > most ? most : factor < least ? least : factor;
            row_factor_[row] = (mean + sample + 1) / 2;
        }
    }
    timed_ = true;
    return true;
}

void BandOrder::frame_done(const TriangleList& listed) {
    int64_t size[max_bands] = {};
    for (int32_t band = 0; band < count_; ++band)
        size[band] = drawn_ns_[band] != 0 ? drawn_size_[band] : listed.band_size(band);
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
