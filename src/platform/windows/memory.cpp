#include "platform/memory.hpp"

namespace photocap::platform {

// The Windows heap has no counterpart of the C library's mapping thresholds to set.
void keepLargeBlocksForReuse() {}

}  // namespace photocap::platform
