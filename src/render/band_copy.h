// A finished frame's bytes copied to another buffer (the frame before to the
// screen bitmap) by the threads that draw the next frame: a stage of that
// frame's job, taken by each thread once it has no band left to draw, so
// that the copy fills the frame's last gaps instead of costing the threads
// a meeting of its own. On a large frame one thread's copy would be a good
// share of a frame drawn by many.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "render/band_pool.h"

// The copy of bytes from source to target, the areas apart, in parts.
class FrameCopy final : public BandJob {
public:
    FrameCopy(uint8_t* target, const uint8_t* source, std::size_t bytes)
        : target_(target), source_(source), bytes_(bytes) {}

    // The parts worth handing out: each at least bytes_per_part, and at
    // least one.
    int32_t most_parts() const;
    // One part of parts, which begin on 64-byte boundaries of the count, so
    // that no two threads write the same cache line (the buffers' own
    // alignment aside).
    void run(int32_t part, int32_t parts) override;
    // Copies the whole on the calling thread unless every part of one count
    // has been copied: the frame it ran beside was abandoned before its
    // stage, or no frame was drawn.
    void finish();

    // Small enough for the parts to fill the gaps between the threads'
    // last bands evenly (about 5-10 us each), large enough to copy fast.
    static constexpr std::size_t bytes_per_part = 64 * 1024;

private:
    uint8_t* target_;
    const uint8_t* source_;
    std::size_t bytes_;
    std::atomic<int32_t> parts_done_{0};
    std::atomic<int32_t> parts_{0};
};
