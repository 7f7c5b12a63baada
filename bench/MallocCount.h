// Counts the heap allocations of the whole process: a benchmark linking MallocCount.cpp replaces
// malloc, calloc, realloc and the aligned allocators with counting forwarders to the program's
// allocator (jemalloc: such a benchmark links qx_heap), so that every allocation (operator new,
// Qt's containers, SQLite) is seen.
#pragma once

#include <cstdint>

namespace qx::bench {

// Allocations made by every thread since the process started.
uint64_t mallocCount();

}  // namespace qx::bench
