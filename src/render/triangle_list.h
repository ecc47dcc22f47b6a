// The fan triangles of the scene's polygons, and for each frame the ones it
// draws: faced the right way, their corners sorted by row, with the rows they
// can reach, and for every band of the frame's rows the ones that reach it.
// Listed once per frame in parts at the same time, so that each band of a
// pass finds its own triangles in a short list instead of walking the whole
// polygon stream with its facing tests.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

#include "base/owned.h"
#include "render/row_band.h"

struct RenderContext;
struct SceneData;

// A fan triangle of this frame: its corners (vertex numbers) sorted by row
// as the fillers sort them, the rows it can draw (within 6 .. height - 6),
// the first and last band they lie in, and where its polygon's corners begin
// in the stream (the word after its count), as the fan table has it.
struct ListedTriangle {
    uint16_t corner[3];
    int16_t top;
    int16_t bottom;
    uint8_t first_band;
    uint8_t last_band;
    uint32_t polygon;
};

class TriangleList {
public:
    // A frame's list is made in at most this many parts, for at most this
    // many bands.
    static constexpr int32_t max_parts = 64;
    static constexpr int32_t max_bands = 256;

    // Finds where the polygons of the scene's stream begin and how many fan
    // triangles they have. False when memory runs out: the passes then walk
    // the stream themselves, which draws the same.
    bool build(const SceneData& scene);
    void release();
    bool built() const { return polygon_count_ == 0 || starts_ != nullptr; }
    int64_t triangle_count() const { return triangle_count_; }

    // A frame's list is made in parts (1 .. max_parts) for the bands given
    // (1 .. max_bands of them, at most bands.drawn()); before the parts are
    // listed.
    void begin_frame(int32_t parts, DrawBands bands);
    int32_t parts() const { return parts_; }
    // The triangles of one part of the polygons, for the frame's projected
    // points and facing flags, each also put in the bin of every band it
    // reaches; the parts of a frame may be listed at the same time, and
    // together they list every triangle drawn, in stream order.
    void list(const RenderContext& frame, int32_t part);
    // Whether part has been listed this frame, and a wait until it has, or
    // until stop() says the frame is abandoned (false then): a band may
    // begin before every part is listed, and reads each part when it is.
    bool listed(int32_t part) const { return listed_frame_[part].load(std::memory_order_acquire) == frame_; }
    template <class Stop>
    bool wait_listed(int32_t part, Stop stop) const {
        for (uint32_t looks = 0; !listed(part); ++looks) {
            if (stop()) return false;
            // The part is being listed by another thread: a short wait,
            // with the core given up now and then in case that thread
            // waits for it.
            if (looks % 64 == 63) std::this_thread::yield();
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        return true;
    }

    // Calls visit for each triangle of this frame that can reach a row of
    // band (which holds rows), in stream order; stops when visit returns
    // false. Each part is read once ready(part) says it is listed (false:
    // stop). Inlined with visit into the caller's loop: the drawing of a
    // band calls it for each of its triangles.
    template <class Visit, class Ready>
    __attribute__((always_inline)) void for_each(int32_t band, RowBand rows, Visit visit, Ready ready) const {
        for (int32_t part = 0; part < parts_; ++part) {
            if (!listed(part) && !ready(part)) return;
            // The band's bin, copies of the part's triangles that reach its
            // rows, read in order; or, when the bins had more entries than
            // the part has room for, its whole list, each triangle tested
            // against the band's rows. Bin band begins at first[band] + band:
            // each bin is followed by a spare place.
            const bool whole = overflowed_[part];
            const int32_t* const first = bin_first_.get() + part * (max_bands + 1);
            const ListedTriangle* const bin = whole ? triangles_.get() + first_triangle_.get()[part_start(part)]
                                                    : entries_.get() + entry_start(part) + first[band] + band;
            const int32_t count = whole ? listed_[part] : first[band + 1] - first[band];
            // Another thread wrote the next part's bin, and a bin is too
            // short for the processor to see the run: its start is asked for
            // while this one is drawn.
            if (part + 1 < parts_ && listed(part + 1) && !overflowed_[part + 1]) {
                const int32_t* const next_first = bin_first_.get() + (part + 1) * (max_bands + 1);
                const ListedTriangle* const next = entries_.get() + entry_start(part + 1) + next_first[band] + band;
                for (int32_t line = 0; line < bin_lines_ahead; ++line) __builtin_prefetch(next + 4 * line);
            }
            for (int32_t i = 0; i < count; ++i) {
                const ListedTriangle& t = bin[i];
                if (whole && (t.bottom < rows.begin || t.top >= rows.end)) continue;
                if (!visit(t)) return;
            }
        }
    }

    // How many triangles band's bins hold this frame (a part whose bins did
    // not fit counts its whole list): a measure of the band's work.
    int64_t band_size(int32_t band) const {
        int64_t size = 0;
        for (int32_t part = 0; part < parts_; ++part) {
            const int32_t* const first = bin_first_.get() + part * (max_bands + 1);
            size += overflowed_[part] ? listed_[part] : first[band + 1] - first[band];
        }
        return size;
    }

private:
    void fill_part(const RenderContext& frame, int32_t part);
    static constexpr int32_t bin_lines_ahead = 4;
    int32_t part_start(int32_t part) const { return band_start(polygon_count_, part, parts_); }
    // Each part's bin entries lie in a place of their own: two for each of
    // its triangles and entry_spare more (which also holds the spare place
    // after each bin).
    static constexpr int64_t entry_spare = 256;
    int64_t entry_start(int32_t part) const {
        return 2 * static_cast<int64_t>(first_triangle_.get()[part_start(part)]) + entry_spare * part;
    }
    int64_t entry_room(int32_t part) const { return entry_start(part + 1) - entry_start(part); }

    int32_t polygon_count_ = 0;                          // polygons of three corners or more
    int64_t triangle_count_ = 0;
    std::unique_ptr<uint32_t[], FreeMemory> starts_;           // where each begins in the stream
    std::unique_ptr<uint32_t[], FreeMemory> first_triangle_;   // its first fan triangle; one more at the end
    std::unique_ptr<ListedTriangle[], FreeMemory> triangles_;  // a place for every fan triangle
    // Per part, the entries of the bins before each band's, one more at the
    // end: max_bands + 1 for each part. Bin b begins at place bin_first + b
    // of entries_ (after entry_start), as a spare place follows each bin.
    std::unique_ptr<int32_t[], FreeMemory> bin_first_;
    // The bins: for each band, copies of the part's triangles that reach
    // it, in stream order, so that a band reads its own in one run.
    std::unique_ptr<ListedTriangle[], FreeMemory> entries_;
    int32_t parts_ = 0;                                  // of the latest frame
    DrawBands bands_{0, 1};
    // The band of each row a triangle can reach, for frames of up to
    // band_table_rows rows (taller ones work it out for each).
    static constexpr int32_t band_table_rows = 8192;
    bool band_table_ = false;
    uint8_t band_of_row_[band_table_rows] = {};
    int32_t listed_[max_parts] = {};                     // triangles listed by each part
    bool overflowed_[max_parts] = {};                    // its bins did not fit
    // The frame each part was last listed for (release: its triangles and
    // bins are written), and the frame being listed.
    uint32_t frame_ = 0;
    std::atomic<uint32_t> listed_frame_[max_parts] = {};
};
