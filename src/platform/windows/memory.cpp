#include "platform/memory.hpp"

namespace photocap::platform {

// The Windows heap has no counterpart of the C library's mapping thresholds to set.
void keepLargeBlocksForReuse() {}

// A Windows thread's stack reservation comes from the program's header, not from a limit of the
// process's, and no batch limit on address space applies there.
void boundThreadReservations() {}

// Large pages on Windows need a privilege that an ordinary user does not hold.
void preferLargePages(void*, std::size_t) {}

}  // namespace photocap::platform
