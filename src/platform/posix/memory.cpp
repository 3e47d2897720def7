#include "platform/memory.hpp"

#include <malloc.h>

namespace photocap::platform {

void keepLargeBlocksForReuse() {
    constexpr int oneGiB = 1 << 30;
    // Blocks up to 1 GiB come from the heap, and freed ones stay there for the next photo.
    ::mallopt(M_MMAP_THRESHOLD, oneGiB);
    ::mallopt(M_TRIM_THRESHOLD, oneGiB);
}

}  // namespace photocap::platform
