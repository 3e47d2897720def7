#pragma once

namespace photocap::platform {

// Every photo allocates a canvas and buffers of the same few sizes. By default the C library
// returns such large blocks to the system when they are freed, and the next photo pays the page
// faults of touching them anew (about 20 ms per 12-megapixel canvas). Keeping them in the heap
// lets the next photo reuse pages already mapped.
void keepLargeBlocksForReuse();

}  // namespace photocap::platform
