// The replaceable global allocation functions, counting what is in use
// against the limit of memory_budget.h. The counters are the process's one
// shared state: operator new has no other place to find its limit.
#include "import/assimp/memory_budget.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace mesh_import::memory {

namespace {

std::atomic<std::size_t> limit_bytes{0};
std::atomic<std::size_t> used_bytes{0};
std::atomic<std::size_t> refused_bytes{0};

// Books n bytes against the limit; false (and the request noted) when they
// do not fit.
bool book(std::size_t n) {
    std::size_t used = used_bytes.load(std::memory_order_relaxed);
    for (;;) {
        std::size_t cap = limit_bytes.load(std::memory_order_relaxed);
        if (cap != 0 && (n > cap || used > cap - n)) {
            std::size_t seen = refused_bytes.load(std::memory_order_relaxed);
            while (n > seen && !refused_bytes.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
            }
            return false;
        }
        if (used_bytes.compare_exchange_weak(used, used + n, std::memory_order_relaxed)) return true;
    }
}

void unbook(std::size_t n) {
    std::size_t used = used_bytes.load(std::memory_order_relaxed);
    // Never below zero, whatever a foreign free may have done.
    while (!used_bytes.compare_exchange_weak(used, used > n ? used - n : 0, std::memory_order_relaxed)) {
    }
}

// malloc, or an aligned block for alignments beyond malloc's own; null when
// the limit (over_limit set) or the system refuses.
void* take(std::size_t n, std::size_t alignment, bool& over_limit) {
    if (n == 0) n = 1;
    over_limit = !book(n);
    if (over_limit) return nullptr;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(n);
    } else if (posix_memalign(&p, alignment, n) != 0) {
        p = nullptr;
    }
    if (!p) {
        unbook(n);
        return nullptr;
    }
    // Count what the block really holds, as release() gives back.
    std::size_t real = malloc_usable_size(p);
    if (real > n) used_bytes.fetch_add(real - n, std::memory_order_relaxed);
    return p;
}

void* take_or_null(std::size_t n, std::size_t alignment) {
    bool over_limit;
    return take(n, alignment, over_limit);
}

void* take_or_throw(std::size_t n, std::size_t alignment) {
    for (;;) {
        bool over_limit;
        if (void* p = take(n, alignment, over_limit)) return p;
        // Over the limit no new handler can make room; otherwise the system
        // refused, and the handler may free something.
        if (over_limit) throw std::bad_alloc();
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void release(void* p) {
    if (!p) return;
    unbook(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void set_limit(std::size_t bytes) { limit_bytes.store(bytes, std::memory_order_relaxed); }

void raise_limit(std::size_t bytes) {
    std::size_t cap = limit_bytes.load(std::memory_order_relaxed);
    std::size_t raised;
    do {
        raised = cap + bytes < cap ? SIZE_MAX : cap + bytes;
    } while (!limit_bytes.compare_exchange_weak(cap, raised, std::memory_order_relaxed));
}

std::size_t limit() { return limit_bytes.load(std::memory_order_relaxed); }
std::size_t in_use() { return used_bytes.load(std::memory_order_relaxed); }
std::size_t largest_refused() { return refused_bytes.load(std::memory_order_relaxed); }
void forget_refusals() { refused_bytes.store(0, std::memory_order_relaxed); }

}  // namespace mesh_import::memory

using mesh_import::memory::release;
using mesh_import::memory::take_or_null;
using mesh_import::memory::take_or_throw;

namespace {
constexpr std::size_t plain = alignof(std::max_align_t);
std::size_t value(std::align_val_t a) { return static_cast<std::size_t>(a); }
}  // namespace

void* operator new(std::size_t n) { return take_or_throw(n, plain); }
void* operator new[](std::size_t n) { return take_or_throw(n, plain); }
void* operator new(std::size_t n, std::align_val_t a) { return take_or_throw(n, value(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return take_or_throw(n, value(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take_or_null(n, plain); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return take_or_null(n, plain); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return take_or_null(n, value(a)); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return take_or_null(n, value(a)); }

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
