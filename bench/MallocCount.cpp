// Counting forwarders to the program's allocator (see MallocCount.h), jemalloc, which the client
// links (qx_heap). The allocator exports its own entry points under names of its own as well
// (mallocx, rallocx, dallocx); the program's own definitions of the public names take the place
// of the allocator's for every shared library of the process.
#include "MallocCount.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>

extern "C" {
void *mallocx(size_t, int);
void *rallocx(void *, size_t, int);
void dallocx(void *, int);
}

namespace {
std::atomic<uint64_t> allocations{0};
inline void count() { allocations.fetch_add(1, std::memory_order_relaxed); }

// The allocator's flags: zeroed memory, and an alignment given as its base-2 logarithm.
constexpr int kZero = 0x40;
int alignmentFlag(size_t alignment) { return alignment > 1 ? std::countr_zero(std::bit_ceil(alignment)) : 0; }

// Its own entry points take no size of 0: such a block is one of 1 byte, as malloc's.
void *allocate(size_t n, int flags) { return mallocx(n ? n : 1, flags); }
void *allocateBlock(size_t n) { return allocate(n, 0); }
void *allocateZeroed(size_t n, size_t size) {
    if (size && n > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return allocate(n * size, kZero);
}
void *resize(void *p, size_t n) {
    if (!p) return allocate(n, 0);
    return rallocx(p, n ? n : 1, 0);
}
void *allocateAligned(size_t alignment, size_t n) { return allocate(n, alignmentFlag(alignment)); }
void release(void *p) {
    if (p) dallocx(p, 0);
}
}  // namespace

uint64_t qx::bench::mallocCount() { return allocations.load(std::memory_order_relaxed); }

extern "C" {

void *malloc(size_t n) {
    count();
    return allocateBlock(n);
}

void *calloc(size_t n, size_t size) {
    count();
    return allocateZeroed(n, size);
}

void *realloc(void *p, size_t n) {
    if (!p) count();
    return resize(p, n);
}

void free(void *p) { release(p); }

void *memalign(size_t alignment, size_t n) {
    count();
    return allocateAligned(alignment, n);
}

void *aligned_alloc(size_t alignment, size_t n) {
    count();
    return allocateAligned(alignment, n);
}

int posix_memalign(void **out, size_t alignment, size_t n) {
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    count();
    void *p = allocateAligned(alignment, n);
    if (!p && n) return ENOMEM;
    *out = p;
    return 0;
}

}  // extern "C"
