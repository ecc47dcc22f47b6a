// The order in which a frame's drawing bands are taken. Each thread of the
// pool has its own bands, every team-th one (see BandPool), and takes them
// busiest first (the most triangles in the frame before): the last bands a
// thread takes, and those others take from the end of its share, are then
// the short ones, and no thread waits long for another's long band at the
// end. Every thread keeps the same bands, only their order changes. A frame
// looks like the one before it, and bands drawn in any order give the same
// frame.
//
// The bands' rows follow the work as well. The object seldom fills the
// frame from top to bottom: rows cut evenly leave bands empty and others
// with a few times the triangles of the average, which the thread that has
// one finishes long after the rest. So once a frame has been drawn, the
// rows of the next are cut to its work: over the rows that held triangles,
// at most two bands for each thread and no more than an even cut had there
// (each band's edge within them cuts triangles, which are then set up in
// both bands), each with the same triangles and rows' clearing; the other
// bands share the empty rows above and below.
//
// When every band of the frame says how long it took to draw, each row's
// count is weighed by how long its band took for its count: the times also
// hold what the triangle counts leave out (how many pixels each triangle
// fills, a thread whose core runs slower than the others). Each row keeps a
// mean of that weight over the frames, so one band held up by the system
// moves the next cut only a little, while the counts follow the object.
#pragma once
#include <cstdint>

#include "render/row_band.h"

class TriangleList;

class BandOrder {
public:
    static constexpr int32_t max_bands = 256;

    // The band to draw at each of count places, for a team of threads
    // (place p belongs to thread p % team and holds a band of that thread's
    // own): that of the frame before when it had as many bands and threads,
    // else top to bottom. Holds until the next call.
    const int32_t* plan(int32_t count, int32_t team);
    // The rows of count bands of a frame of width x height (count at most
    // its drawn rows): cut to the work of the frame before when it had the
    // same bands and size, else evenly. Holds until frame_done.
    DrawBands bands(int32_t height, int32_t count, int32_t width);
    // How long band took to draw this frame, less any wait for the list,
    // and how many triangles its bins held (TriangleList::band_size); from
    // the thread that drew it, before frame_done, so that the frame's end
    // does not read every band's bins on one thread.
    void band_drawn(int32_t band, int64_t nanoseconds, int64_t triangles) {
        if (band < 0 || band >= max_bands) return;
        // A band that took longer than longest_band was held up, and the
        // bound keeps the cut's sums within 64 bits.
        drawn_ns_[band] = nanoseconds < 1 ? 1 : nanoseconds > longest_band ? longest_band : nanoseconds;
        drawn_size_[band] = triangles;
    }
    // After the frame: the next frame's order and rows from how many
    // triangles each band's bins held, and how long each band took when
    // every band said so.
    void frame_done(const TriangleList& listed);

    // The most rows whose times are kept; taller frames cut by triangles.
    static constexpr int32_t max_timed_rows = 4096;

private:
    void cut_rows(const int64_t* size);
    // Each row's mean factor from the band times of the latest frame, whose
    // bands drew rows top .. bottom - 1 with row_work each (the triangles'
    // count); false when some band gave no time.
    bool take_times(const int32_t* top, const int32_t* bottom, const int64_t* row_work);

    int32_t count_ = 0;
    int32_t team_ = 0;
    int32_t order_[max_bands] = {};
    // The bands of the latest frame, and whether they are cut from starts_.
    DrawBands bands_{0, 0};
    int32_t width_ = 0;
    bool cut_ = false;
    int32_t starts_[max_bands + 1] = {};
    // Each band's time this frame (0: not given), and each drawn row's mean
    // factor of nanoseconds per unit of counted work, in 1/2^factor_bits,
    // once the rows have one (timed_).
    int64_t drawn_ns_[max_bands] = {};
    int64_t drawn_size_[max_bands] = {};
    bool timed_ = false;
    static constexpr int32_t factor_bits = 16;
    static constexpr int64_t longest_band = int64_t{1} << 28;  // nanoseconds
    int64_t row_factor_[max_timed_rows] = {};
};
