#include "render/band_order.h"

#include <algorithm>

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
    // Stable: bands of equal size keep their order from the top.
    for (int32_t band = 0; band < count_; ++band) order_[band] = band;
    std::stable_sort(order_, order_ + count_, [&](int32_t a, int32_t b) { return size[a] > size[b]; });
}
