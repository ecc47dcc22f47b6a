#include "render/band_order.h"

#include "render/triangle_list.h"

const int32_t* BandOrder::plan(int32_t count) {
    if (count < 1) count = 1;
    if (count > max_bands) count = max_bands;
    if (count != count_) {
        count_ = count;
        for (int32_t band = 0; band < count; ++band) order_[band] = band;
    }
    return order_;
}

void BandOrder::frame_done(const TriangleList& listed) {
    int64_t size[max_bands];
    for (int32_t band = 0; band < count_; ++band) size[band] = listed.band_size(band);
    // Stable: bands of equal size keep their order from the top. An
    // insertion sort, as std::stable_sort takes memory for its buffer and
    // the frame loop allocates nothing; there are at most max_bands.
    for (int32_t band = 0; band < count_; ++band) {
        int32_t place = band;
        for (; place > 0 && size[order_[place - 1]] < size[band]; --place) order_[place] = order_[place - 1];
        order_[place] = band;
    }
}
