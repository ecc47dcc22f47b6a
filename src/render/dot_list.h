// A frame's dots (the vertex dots or the dot effect's) placed and set up
// once, and for every band of the frame's rows the ones that write its
// bytes. Made in parts at the same time, so that each band of the drawing
// draws its own few dots instead of placing, setting up and passing over
// every dot of the frame.
#pragma once
#include <cstdint>
#include <memory>

#include "base/owned.h"
#include "render/band_pool.h"
#include "render/dots.h"
#include "render/row_band.h"

struct RenderContext;

class DotList {
public:
    // A frame's dots are placed in at most this many parts (one for each
    // thread), for at most this many bands.
    static constexpr int32_t max_parts = max_band_threads;
    static constexpr int32_t max_bands = 256;

    // Room for frames of up to dots dots. False when memory runs out: the
    // bands then place every dot themselves, which draws the same.
    bool reserve(int64_t dots);
    void release();
    int64_t room() const { return room_; }

    // A frame of dots dots (at most room()) made in parts (1 .. max_parts)
    // for the bands given (1 .. max_bands, at most bands.drawn()) of a frame
    // of width x bands.height, drawn with sprite and luminance lum; before
    // the parts are made. Part p holds the dots
    // band_start(dots, p, parts) .. band_start(dots, p + 1, parts) - 1.
    void begin_frame(int32_t dots, int32_t parts, DrawBands bands, int32_t width, const uint8_t* sprite, int32_t lum);

    // One part's dots, placed, set up and put in the bin of every band whose
    // bytes they write; the parts of a frame may be made at the same time.
    // The vertex dots need the part's vertices projected.
    void list_vertex_dots(const Float3* points, int32_t part);
    void list_effect_dots(const EffectView& view, const DotTables& tables, int32_t part);

    // Draws the dots that write the bytes of band, in the order of the
    // frame's dots, cut to the band's bytes: what splat_dot does for each
    // dot of the frame and the band.
    void draw(const RenderTarget& target, int32_t band) const;

private:
    // The bands a dot writes: first .. last, none when first > last.
    struct BandReach {
        uint8_t first;
        uint8_t last;
    };
    // Sets up the dots first .. first + count - 1 from their places.
    void set_up(const PlacedDot* places, int32_t first, int32_t count);
    BandReach reach_of(const DotRun& run) const;
    int32_t band_of_byte(int64_t byte) const;
    void bin(int32_t part);
    // Asks the processor for a part's bin of a band ahead of its drawing,
    // its first most_prefetched dots.
    void prefetch_bin(int32_t part, int32_t band) const;
    static constexpr int32_t most_prefetched = 64;
    // Dots placed and set up at a time: their places stay in the cache.
    static constexpr int32_t batch = 64;

    int32_t part_start(int32_t part) const { return band_start(dots_, part, parts_); }
    // Each part's bin entries lie in a place of their own: two for each of
    // its dots and entry_spare more.
    static constexpr int64_t entry_spare = 64;
    int64_t entry_start(int32_t part) const { return 2 * static_cast<int64_t>(part_start(part)) + entry_spare * part; }
    int64_t entry_room(int32_t part) const { return entry_start(part + 1) - entry_start(part); }

    int64_t room_ = 0;
    std::unique_ptr<DotRun[], FreeMemory> runs_;      // every dot of the frame, set up
    std::unique_ptr<BandReach[], FreeMemory> reach_;  // and the bands it writes
    // Per part, the places in entries_ (after entry_start) where each band's
    // bin begins, one more at the end: max_bands + 1 for each part.
    std::unique_ptr<int32_t[], FreeMemory> bin_first_;
    // The bins: for each band, its dots in order (copies, so that a band
    // reads its own dots one after the other, wherever they lie among the
    // frame's).
    std::unique_ptr<DotRun[], FreeMemory> entries_;
    bool overflowed_[max_parts] = {};  // a part's bins did not fit: its band draws test every dot

    // The frame's.
    int32_t dots_ = 0;
    int32_t parts_ = 1;
    DrawBands bands_{0, 1};
    int32_t width_ = 1;
    double inverse_width_ = 1;
    // The band of each row from 6 to height - 6, for frames of up to
    // band_table_rows rows (taller ones work it out for each dot).
    static constexpr int32_t band_table_rows = 8192;
    bool band_table_ = false;
    uint8_t band_of_row_[band_table_rows] = {};
    LitDotSprite lit_sprite_{};  // the sprite as the frame's dots add it
    // The first byte of each band's rows, and the frame's end.
    int64_t band_byte_[max_bands + 1] = {};
};
