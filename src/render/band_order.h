// The order in which a frame's drawing bands are taken: the busiest first
// (the most triangles in the frame before), so that the last bands taken,
// when threads run out of work one by one, are the short ones and no thread
// waits long for another's long band at the end. A frame looks like the one
// before it, and bands drawn in any order give the same frame.
#pragma once
#include <cstdint>

class TriangleList;

class BandOrder {
public:
    static constexpr int32_t max_bands = 256;

    // The bands of a frame of count bands in the order to take them: that of
    // the frame before when it had as many, else top to bottom. Holds until
    // the next call.
    const int32_t* plan(int32_t count);
    // After the frame: the next frame's order from how many triangles each
    // band's bins held.
    void frame_done(const TriangleList& listed);

private:
    int32_t count_ = 0;
    int32_t order_[max_bands] = {};
};
