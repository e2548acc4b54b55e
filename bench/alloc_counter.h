#pragma once
// Counts the heap allocations of the whole program: a benchmark includes this in exactly one
// file and reads the count around the work it measures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

inline std::uint64_t g_heapAllocations = 0;

// GCC pairs the inlined malloc with the free below and warns about a mismatch that is not one:
// both sides of every pair are replaced here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_heapAllocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
