#include "platform/memory.hpp"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>

#include <cstdint>

namespace photocap::platform {

void keepLargeBlocksForReuse() {
    // Blocks below 4 MiB come from the heap, and freed ones stay there for the next photo.
    constexpr int photoSized = 4 << 20;
    ::mallopt(M_MMAP_THRESHOLD, photoSized);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// The workers' deepest stack is libdeflate's compressor and the filter choice, a few tens of KiB,
// so 1 MiB leaves ample room. Their allocations are few and large (one per piece of 512 KiB), so
// one arena costs no measurable waiting for its lock. One arena also makes the canvas freed once a
// photo is written the block that the photo read ahead next gets, whichever thread reads it: with
// an arena per thread, each would keep a canvas of its own.
void boundThreadReservations() {
    constexpr std::size_t workerStack = std::size_t{1} << 20;
    pthread_attr_t defaults;
    if (::pthread_getattr_default_np(&defaults) == 0) {
        if (::pthread_attr_setstacksize(&defaults, workerStack) == 0) ::pthread_setattr_default_np(&defaults);
        ::pthread_attr_destroy(&defaults);
    }
    ::mallopt(M_ARENA_MAX, 1);
}

void preferLargePages(void* block, std::size_t bytes) {
    // Only whole large pages inside the block can be backed by one; the advice is for those.
    constexpr std::uintptr_t largePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + largePage - 1) & ~(largePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(largePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace photocap::platform
