#include "render/dot_list.h"

#include <algorithm>
#include <cstdlib>

#include "render/target.h"

bool DotList::reserve(int64_t dots) {
    release();
    runs_.reset(allocate_array<DotRun>(dots));
    reach_.reset(allocate_array<BandReach>(dots));
    bin_first_.reset(allocate_array<int32_t>(static_cast<int64_t>(max_parts) * (max_bands + 1)));
    entries_.reset(allocate_array<DotRun>(2 * dots + entry_spare * max_parts));
    if (!runs_ || !reach_ || !bin_first_ || !entries_) {
        release();
        return false;
    }
    room_ = dots;
    return true;
}

void DotList::release() {
    runs_.reset();
    reach_.reset();
    bin_first_.reset();
    entries_.reset();
    room_ = 0;
    dots_ = 0;
}

void DotList::begin_frame(int32_t dots, int32_t parts, DrawBands bands, int32_t width, const uint8_t* sprite,
                          int32_t lum) {
    light_dot_sprite(sprite, lum, lit_sprite_);
    dots_ = dots < 0 ? 0 : dots > room_ ? static_cast<int32_t>(room_) : dots;
    parts_ = parts < 1 ? 1 : parts > max_parts ? max_parts : parts;
    if (bands.count < 1) bands.count = 1;
    if (bands.count > max_bands) bands.count = max_bands;
    bands_ = bands;
    width_ = width > 0 ? width : 1;
    inverse_width_ = 1.0 / width_;
    band_table_ = bands.height <= band_table_rows;
    if (band_table_)
        for (int32_t row = 6; row <= bands.height - 6; ++row)
            band_of_row_[row] = static_cast<uint8_t>(bands.band_of(row));
    // The bytes of band b are its rows end to end, as splat_dot cuts them.
    const int64_t frame = static_cast<int64_t>(width_) * bands.height;
    for (int32_t b = 0; b < bands.count; ++b)
        band_byte_[b] = std::clamp<int64_t>(static_cast<int64_t>(bands.rows(b).begin) * width_, 0, frame);
    band_byte_[bands.count] = frame;
}

// The band of a byte of the frame (0 .. width * height - 1): that of its row,
// rows 0 .. 5 in the first band and those after height - 6 in the last.
inline int32_t DotList::band_of_byte(int64_t byte) const {
    // The row roughly, then exactly.
    int64_t row = static_cast<int64_t>(static_cast<double>(byte) * inverse_width_);
    while (row > 0 && row * width_ > byte) --row;
    while ((row + 1) * width_ <= byte) ++row;
    const int32_t within = static_cast<int32_t>(std::clamp<int64_t>(row, 6, bands_.height - 6));
    return band_table_ ? band_of_row_[within] : bands_.band_of(within);
}

DotList::BandReach DotList::reach_of(const DotRun& run) const {
    // The bytes from the first pixel of its first row to the last of its
    // last row, within the frame: every band they meet.
    const int64_t rows = run.rows;
    // Most dots lie within the frame's columns: their bytes run from their
    // first row to their last, whose bands the table gives.
    const int64_t column = run.start - static_cast<int64_t>(run.row) * width_;
    if (column >= 0 && column + run.count <= width_) {
        const int32_t last_row = run.row + static_cast<int32_t>(rows) - 1;
        if (band_table_) return BandReach{band_of_row_[run.row], band_of_row_[last_row]};
        return BandReach{static_cast<uint8_t>(bands_.band_of(run.row)), static_cast<uint8_t>(bands_.band_of(last_row))};
    }
    // Those off the left or right edge run on through the neighbouring rows.
    const int64_t first = std::max<int64_t>(run.start, 0);
    const int64_t end = std::min<int64_t>(run.start + (rows - 1) * width_ + run.count, band_byte_[bands_.count]);
    if (first >= end) return BandReach{1, 0};
    return BandReach{static_cast<uint8_t>(band_of_byte(first)), static_cast<uint8_t>(band_of_byte(end - 1))};
}

void DotList::set_up(const PlacedDot* places, int32_t first, int32_t count) {
    DotRun* const runs = runs_.get() + first;
    BandReach* const reach = reach_.get() + first;
    uint8_t drawn[batch];
    set_up_dots(width_, bands_.height, places, count, runs, drawn);
    for (int32_t i = 0; i < count; ++i) reach[i] = drawn[i] ? reach_of(runs[i]) : BandReach{1, 0};
}

void DotList::list_vertex_dots(const Float3* points, int32_t part) {
    PlacedDot places[batch];
    for (int32_t first = part_start(part), end = part_start(part + 1); first < end; first += batch) {
        const int32_t count = end - first < batch ? end - first : batch;
        place_vertex_dots(points, first, first + count, places);
        set_up(places, first, count);
    }
    bin(part);
}

void DotList::list_effect_dots(const EffectView& view, const DotTables& tables, int32_t part) {
    PlacedDot places[batch];
    for (int32_t first = part_start(part), end = part_start(part + 1); first < end; first += batch) {
        const int32_t count = end - first < batch ? end - first : batch;
        place_effect_dots(view, tables, first, first + count, places);
        set_up(places, first, count);
    }
    bin(part);
}

void DotList::bin(int32_t part) {
    // Every part writes only the places of its own dots and its own bins.
    const int32_t begin = part_start(part), end = part_start(part + 1);
    const int32_t bands = bands_.count;
    const DotRun* const runs = runs_.get();
    const BandReach* const reach = reach_.get();
    // How many dots write each band, counted as steps: +1 at the first band
    // a dot writes, -1 after its last.
    int32_t* const bin_first = bin_first_.get() + static_cast<int64_t>(part) * (max_bands + 1);
    for (int32_t b = 0; b <= bands; ++b) bin_first[b] = 0;
    for (int32_t i = begin; i < end; ++i) {
        const BandReach r = reach[i];
        if (r.first > r.last) continue;
        ++bin_first[r.first];
        --bin_first[r.last + 1];
    }
    // The bins' sizes, then where each begins.
    int64_t entries = 0;
    for (int32_t b = 0, reaching = 0; b < bands; ++b) {
        reaching += bin_first[b];
        bin_first[b] = static_cast<int32_t>(entries);
        entries += reaching;
    }
    bin_first[bands] = static_cast<int32_t>(entries);
    overflowed_[part] = entries > entry_room(part);
    if (overflowed_[part]) return;
    // Each dot into the bins of the bands it writes, in order.
    int32_t next[max_bands];
    for (int32_t b = 0; b < bands; ++b) next[b] = bin_first[b];
    DotRun* const bins = entries_.get() + entry_start(part);
    for (int32_t i = begin; i < end; ++i) {
        const int32_t last = reach[i].last;
        for (int32_t b = reach[i].first; b <= last; ++b) bins[next[b]++] = runs[i];
    }
}

// A band's bin in a part holds a dozen dots or so, written by the thread
// that made the part, so reading them misses the cache: the next part's are
// asked for while this part's are drawn. (Bins this short are too short for
// the processor to see a stream in them.)
void DotList::prefetch_bin(int32_t part, int32_t band) const {
    if (overflowed_[part]) return;
    const int32_t* const first = bin_first_.get() + static_cast<int64_t>(part) * (max_bands + 1);
    const DotRun* const bin = entries_.get() + entry_start(part) + first[band];
    const int32_t count = first[band + 1] - first[band];
    constexpr int32_t per_line = 64 / sizeof(DotRun) > 0 ? 64 / sizeof(DotRun) : 1;
    for (int32_t k = 0; k < count && k < most_prefetched; k += per_line) __builtin_prefetch(bin + k);
}

void DotList::draw(const RenderTarget& target, int32_t band) const {
    const int64_t band_first = band_byte_[band], band_end = band_byte_[band + 1];
    const DotRun* const runs = runs_.get();
    const BandReach* const reach = reach_.get();
    for (int32_t part = 0; part < parts_; ++part) {
        if (overflowed_[part]) {
            // More bin entries than the part has room for: each of its dots
            // tested against the band.
            for (int32_t i = part_start(part), end = part_start(part + 1); i < end; ++i)
                if (reach[i].first <= band && band <= reach[i].last)
                    draw_dot_run(target, lit_sprite_, runs[i], band_first, band_end);
            continue;
        }
        const int32_t* const first = bin_first_.get() + static_cast<int64_t>(part) * (max_bands + 1);
        const DotRun* const bins = entries_.get() + entry_start(part);
        if (part + 1 < parts_) prefetch_bin(part + 1, band);
        draw_dot_runs(target, lit_sprite_, bins + first[band], first[band + 1] - first[band], band_first, band_end);
    }
}
