#include "platform/memory.hpp"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

namespace photocap::platform {

void keepLargeBlocksForReuse() {
    constexpr int oneGiB = 1 << 30;
    // Blocks up to 1 GiB come from the heap, and freed ones stay there for the next photo.
    ::mallopt(M_MMAP_THRESHOLD, oneGiB);
    ::mallopt(M_TRIM_THRESHOLD, oneGiB);
    // One arena for every thread: the canvas freed once a photo is written is then the block the
    // photo read ahead next gets, whichever thread reads it. With an arena per thread each would
    // keep a canvas of its own.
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
