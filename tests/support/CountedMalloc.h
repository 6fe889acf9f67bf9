#pragma once
// Counts every malloc in the process while gCounting is set: operator new and
// the runtime's exception objects take it, every shared object's included.
// Include in exactly one file of an executable built without a sanitizer:
// glibc lets the executable's malloc stand in for every object's, and the real
// one stays reachable under its own name.
#include <atomic>
#include <cstdlib>

namespace {
// Relaxed: a lone counter read after the counted calls on the same thread.
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* malloc(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
