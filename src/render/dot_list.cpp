#include "render/dot_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

template <typename T>
T* allocate_array(int64_t count) {
    return static_cast<T*>(std::malloc(static_cast<std::size_t>(count > 0 ? count : 1) * sizeof(T)));
}

}  // namespace

bool DotList::reserve(int64_t dots) {
    release();
    places_.reset(allocate_array<PlacedDot>(dots));
    reach_.reset(allocate_array<BandReach>(dots));
    bin_first_.reset(allocate_array<int32_t>(static_cast<int64_t>(max_parts) * (max_bands + 1)));
    entries_.reset(allocate_array<PlacedDot>(2 * dots + entry_spare * max_parts));
    if (!places_ || !reach_ || !bin_first_ || !entries_) {
        release();
        return false;
    }
    room_ = dots;
    return true;
}

void DotList::release() {
    places_.reset();
    reach_.reset();
    bin_first_.reset();
    entries_.reset();
    room_ = 0;
    dots_ = 0;
}

void DotList::begin_frame(int32_t dots, int32_t parts, DrawBands bands, int32_t width) {
    dots_ = dots < 0 ? 0 : dots > room_ ? static_cast<int32_t>(room_) : dots;
    parts_ = parts < 1 ? 1 : parts > max_parts ? max_parts : parts;
    if (bands.count < 1) bands.count = 1;
    if (bands.count > max_bands) bands.count = max_bands;
    bands_ = bands;
    width_ = width;
    inverse_width_ = 1.0 / width;
    band_table_ = bands.height <= band_table_rows;
    if (band_table_)
        for (int32_t row = 6; row <= bands.height - 6; ++row)
            band_of_row_[row] = static_cast<uint8_t>(bands.band_of(row));
    // The bytes of band b are its rows end to end, as splat_dot cuts them.
    const int64_t frame = static_cast<int64_t>(width) * bands.height;
    for (int32_t b = 0; b < bands.count; ++b)
        band_byte_[b] = static_cast<double>(std::clamp<int64_t>(static_cast<int64_t>(bands.rows(b).begin) * width, 0, frame));
    band_byte_[bands.count] = static_cast<double>(frame);
}

DotList::BandReach DotList::reach_of(const PlacedDot& dot) const {
    constexpr BandReach none{1, 0};
    const double x = dot.x, y = dot.y, r = dot.r;
    // What splat_dot passes over in every band, here too; then the bands
    // whose bytes its bound of the dot's bytes meets, with the same
    // arithmetic as its own test (which each band still makes).
    if (!(r > 0.0) || !std::isfinite(r) || !std::isfinite(x) || !std::isfinite(y)) return none;
    const double left = x - r;
    const double top = y - r;
    if (!(std::fabs(left) < 2147483648.0) || !(std::fabs(top) < 2147483648.0)) return none;
    const int32_t last_band = bands_.count - 1;
    if (r > 1024.0) return BandReach{0, static_cast<uint8_t>(last_band)};

    const double first_byte = (top - 1.0) * width_ + (left - 1.0);
    const double end_byte = (y + r + 3.0) * width_ + (x + r + 3.0);
    if (!(end_byte > band_byte_[0]) || !(first_byte < band_byte_[last_band + 1])) return none;

    // A first guess from the row (roughly: the bytes decide), then to the
    // exact band by its bytes.
    const double top_row = 6.0, bottom_row = bands_.height - 6.0;
    const auto guess = [&](double byte) {
        const double row = byte * inverse_width_;
        const int32_t within = static_cast<int32_t>(row >= top_row ? (row <= bottom_row ? row : bottom_row) : top_row);
        return band_table_ ? static_cast<int32_t>(band_of_row_[within]) : bands_.band_of(within);
    };
    // The first band whose bytes end after the dot's begin.
    int32_t first = guess(first_byte);
    while (first > 0 && first_byte < band_byte_[first]) --first;
    while (!(first_byte < band_byte_[first + 1])) ++first;
    // The last band whose bytes begin before the dot's end.
    int32_t last = guess(end_byte);
    while (last < last_band && end_byte > band_byte_[last + 1]) ++last;
    while (!(end_byte > band_byte_[last])) --last;
    if (first > last) return none;
    return BandReach{static_cast<uint8_t>(first), static_cast<uint8_t>(last)};
}

void DotList::list_vertex_dots(const Float3* points, int32_t part) {
    const int32_t first = part_start(part);
    place_vertex_dots(points, first, part_start(part + 1), places_.get() + first);
    bin(part);
}

void DotList::list_effect_dots(const EffectView& view, const DotTables& tables, int32_t part) {
    const int32_t first = part_start(part);
    place_effect_dots(view, tables, first, part_start(part + 1), places_.get() + first);
    bin(part);
}

void DotList::bin(int32_t part) {
    // Every part writes only the places of its own dots and its own bins.
    const int32_t begin = part_start(part), end = part_start(part + 1);
    const int32_t bands = bands_.count;
    const PlacedDot* const places = places_.get();
    BandReach* const reach = reach_.get();
    // How many dots reach each band, counted as steps: +1 at the first band
    // a dot reaches, -1 after its last.
    int32_t* const bin_first = bin_first_.get() + static_cast<int64_t>(part) * (max_bands + 1);
    for (int32_t b = 0; b <= bands; ++b) bin_first[b] = 0;
    for (int32_t i = begin; i < end; ++i) {
        const BandReach r = reach_of(places[i]);
        reach[i] = r;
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
    // Each dot into the bins of the bands it reaches, in order.
    int32_t next[max_bands];
    for (int32_t b = 0; b < bands; ++b) next[b] = bin_first[b];
    PlacedDot* const bins = entries_.get() + entry_start(part);
    for (int32_t i = begin; i < end; ++i) {
        const int32_t last = reach[i].last;
        for (int32_t b = reach[i].first; b <= last; ++b) bins[next[b]++] = places[i];
    }
}

void DotList::draw(const RenderTarget& target, const uint8_t* sprite, int32_t lum, int32_t band,
                   RowBand rows) const {
    const PlacedDot* const places = places_.get();
    const BandReach* const reach = reach_.get();
    for (int32_t part = 0; part < parts_; ++part) {
        const int32_t begin = part_start(part);
        if (overflowed_[part]) {
            // More bin entries than the part has room for: each of its dots
            // tested against the band.
            for (int32_t i = begin, end = part_start(part + 1); i < end; ++i)
                if (reach[i].first <= band && band <= reach[i].last)
                    splat_dot(target, sprite, lum, places[i].x, places[i].y, places[i].r, rows);
            continue;
        }
        const int32_t* const first = bin_first_.get() + static_cast<int64_t>(part) * (max_bands + 1);
        const PlacedDot* const bins = entries_.get() + entry_start(part);
        for (const PlacedDot *dot = bins + first[band], *const end = bins + first[band + 1]; dot < end; ++dot)
            splat_dot(target, sprite, lum, dot->x, dot->y, dot->r, rows);
    }
}
