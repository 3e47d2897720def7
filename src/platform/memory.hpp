#pragma once

#include <cstddef>

namespace photocap::platform {

// Every photo allocates a canvas and buffers of the same few sizes. By default the C library
// returns such large blocks to the system when they are freed, and the next photo pays the page
// faults of touching them anew (about 20 ms per 12-megapixel canvas). Keeping them in the heap
// lets the next photo reuse pages already mapped.
void keepLargeBlocksForReuse();

// Every thread reserves address space of its own: a stack as large as the stack limit (8 MiB by
// default) and, once it allocates, a malloc arena of 64 MiB. With a worker per core that grew with
// the machine (about 1.3 GB at 16 threads), so a batch scheduler's limit on address space failed a
// photo on a large machine that passed on a small one. Threads started after this call reserve a
// stack of 1 MiB, and all share the one heap.
void boundThreadReservations();

// A canvas is written once from top to bottom: touched in small pages, a 24-megapixel one costs
// about 23,000 page faults, all on the decoding thread. Asks the system to back the block with
// large pages where it can; a hint only, which may do nothing.
void preferLargePages(void* block, std::size_t bytes);

}  // namespace photocap::platform
