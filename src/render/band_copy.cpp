#include "render/band_copy.h"

#include <cstring>

#include "render/band_pool.h"

namespace {

// Below this many bytes per thread a part costs more to hand out than it
// saves.
constexpr std::size_t bytes_per_part = 256 * 1024;

class CopyJob final : public BandJob {
public:
    CopyJob(uint8_t* target, const uint8_t* source, std::size_t bytes)
        : target_(target), source_(source), bytes_(bytes) {}

    // Parts that begin on 64-byte boundaries of the count, so that no two
    // threads write the same cache line (the buffers' own alignment aside).
    void run(int32_t part, int32_t parts) override {
        const std::size_t lines = (bytes_ + 63) / 64;
        const std::size_t begin = 64 * (lines * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts));
        std::size_t end = 64 * (lines * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts));
        if (end > bytes_) end = bytes_;
        if (begin < end) std::memcpy(target_ + begin, source_ + begin, end - begin);
    }

private:
    uint8_t* target_;
    const uint8_t* source_;
    std::size_t bytes_;
};

}  // namespace

void copy_in_bands(BandPool& pool, uint8_t* target, const uint8_t* source, std::size_t bytes) {
    std::size_t parts = static_cast<std::size_t>(pool.last_frame_threads());
    if (parts > bytes / bytes_per_part) parts = bytes / bytes_per_part;
    if (parts <= 1) {
        // An empty frame may come with no buffers, and memcpy takes none.
        if (bytes > 0) std::memcpy(target, source, bytes);
        return;
    }
    CopyJob job(target, source, bytes);
    pool.run_after_frame(job, static_cast<int32_t>(parts));
}
