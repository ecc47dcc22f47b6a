// The order in which a frame's drawing bands are taken. Each thread of the
// pool has its own bands, every team-th one (see BandPool), and takes them
// busiest first (the most triangles in the frame before): the last bands a
// thread takes, and those others take from the end of its share, are then
// the short ones, and no thread waits long for another's long band at the
// end. Every thread keeps the same bands, only their order changes. A frame
// looks like the one before it, and bands drawn in any order give the same
// frame.
#pragma once
#include <cstdint>

class TriangleList;

class BandOrder {
public:
    static constexpr int32_t max_bands = 256;

    // The band to draw at each of count places, for a team of threads
    // (place p belongs to thread p % team and holds a band of that thread's
    // own): that of the frame before when it had as many bands and threads,
    // else top to bottom. Holds until the next call.
    const int32_t* plan(int32_t count, int32_t team);
    // After the frame: the next frame's order from how many triangles each
    // band's bins held.
    void frame_done(const TriangleList& listed);

private:
    int32_t count_ = 0;
    int32_t team_ = 0;
    int32_t order_[max_bands] = {};
};
