// No memory is allocated while frames are drawn: every style over every
// background, with vertex dots, on one thread and on several, through the
// frame loop's own iteration.
//
// The test program's own malloc, calloc, realloc and the aligned forms count
// the calls while counting is on and hand them to the C library; operator new
// allocates through malloc. (Under AddressSanitizer, which brings its own
// allocator, the count is not made.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "app/frame_loop.h"
#include "app/status.h"
#include "render/compose.h"
#include "perf_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define OMBIX_COUNTS_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMBIX_COUNTS_MALLOC 0
#endif
#endif
#ifndef OMBIX_COUNTS_MALLOC
#define OMBIX_COUNTS_MALLOC 1
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
inline void count() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if OMBIX_COUNTS_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) {
    count();
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* memory, std::size_t size) {
    count();
    return __libc_realloc(memory, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    count();
    void* memory = __libc_memalign(alignment, size);
    if (!memory) return 12;  // ENOMEM
    *out = memory;
    return 0;
}
}
#endif

namespace {

TEST(FrameAllocation, TheCountSeesAnAllocation) {
#if !OMBIX_COUNTS_MALLOC
    GTEST_SKIP() << "the sanitizer's allocator replaces malloc";
#endif
    allocations = 0;
    counting = true;
    void* volatile memory = std::malloc(24);
    int* volatile number = new int(3);
    counting = false;
    std::free(memory);
    delete number;
    EXPECT_EQ(allocations.load(), 2);
}

TEST(FrameAllocation, FramesOfEveryStyleAllocateNothing) {
#if !OMBIX_COUNTS_MALLOC
    GTEST_SKIP() << "the sanitizer's allocator replaces malloc";
#endif
    test::TempDir dir;
    const std::string path = dir.file("sphere.lwo");
    test::write_file(path, perf::sphere_object(24, 32));
    for (int32_t threads : {1, 2, 7}) {
        perf::LoadedViewer loaded(path, 320, 256, threads);
        ASSERT_TRUE(loaded.ready) << loaded.failure;
        Viewer& v = loaded.viewer();
        v.settings.vars.dots = 1;
        v.settings.vars.fps_counter = 1;
        v.settings.vars.rotate_speed = 2.5;
        set_status(v.settings.status, "Ombix");
        start_frame_clocks(v.host, v.statistics.stages);
        LoopFlags flags;
        for (int32_t style = 0; style < style_count; ++style) {
            for (int32_t background = 0; background < 4; ++background) {
                v.settings.vars.obj_style = style;
                v.settings.vars.clear_style = background;
                allocations = 0;
                counting = true;
                Status status;
                for (int frame = 0; frame < 3 && !status.failed(); ++frame) status = frame_iteration(v, flags);
                counting = false;
                ASSERT_FALSE(status.failed()) << status.message();
                EXPECT_EQ(allocations.load(), 0)
                    << threads << " threads, style " << style << ", background " << background;
            }
        }
        EXPECT_FALSE(flags.quit);
    }
}

}  // namespace
