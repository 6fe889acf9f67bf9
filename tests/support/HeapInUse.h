#pragma once
// The bytes the process's heap holds in use now, under AddressSanitizer as
// without it (glibc's count means nothing beside ASan's allocator): what a
// test compares over many cycles of the same work to see it come back flat.
#include <cstddef>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define LUMO_HEAP_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_HEAP_FROM_ASAN 1
#endif
#endif

#ifdef LUMO_HEAP_FROM_ASAN
// ASan's runtime has it; GCC installs no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

inline std::size_t heapInUse() {
#ifdef LUMO_HEAP_FROM_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    // Large blocks come from mmap, apart from the arenas.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
