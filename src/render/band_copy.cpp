/*
 * Splits one memcpy among threads and counts the parts done, so that finish, called once no part
 * is still running, can tell a complete copy from a partial one.
 */
#include "render/band_copy.h"

#include <cstring>

int32_t FrameCopy::most_parts() const {
    const std::size_t parts = bytes_ / bytes_per_part;
    if (parts < 1) return 1;
    return parts > max_band_threads ? max_band_threads : static_cast<int32_t>(parts);
}

void FrameCopy::run(int32_t part, int32_t parts) {
    // Rounded up so that a last partial line is copied too: 100 bytes in 2 parts give 0-63 and
    // 64-99, the second end cut from 128.
    const std::size_t lines = (bytes_ + 63) / 64;
    const std::size_t begin = 64 * (lines * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts));
    std::size_t end = 64 * (lines * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts));
    if (end > bytes_) end = bytes_;
    if (begin < end) std::memcpy(target_ + begin, source_ + begin, end - begin);
    parts_.store(parts, std::memory_order_relaxed);
    parts_done_.fetch_add(1, std::memory_order_acq_rel);
}

void FrameCopy::finish() {
    const int32_t parts = parts_.load(std::memory_order_relaxed);
    // The acquire pairs with the fetch_add in run, so the other threads' bytes are visible here.
    const bool copied = parts > 0 && parts_done_.load(std::memory_order_acquire) == parts;
    parts_done_.store(0, std::memory_order_relaxed);
    parts_.store(0, std::memory_order_relaxed);
    // An empty frame may come with no buffers, and memcpy takes none.
    if (!copied && bytes_ > 0) std::memcpy(target_, source_, bytes_);
}
