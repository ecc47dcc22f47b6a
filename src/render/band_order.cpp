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

void BandOrder::frame_done(const TriangleList& listed) {
    int64_t size[max_bands];
    for (int32_t band = 0; band < count_; ++band) size[band] = listed.band_size(band);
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
