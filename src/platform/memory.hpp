#pragma once

#include <cstddef>

namespace photocap::platform {

// Every photo allocates buffers of the same few sizes. By default the C library returns blocks
// from 128 KiB up to the system when they are freed, and the next photo pays the page faults of
// touching them anew. Keeping those below 4 MiB in the heap (the encoder's pieces and rows) lets
// the next photo reuse pages already mapped. A photo's file and its canvas still come from the
// system and go back to it (unless a photo after it takes the canvas over): kept in the heap, the
// room a freed canvas leaves was taken by the smaller blocks that two photos decoding at once
// allocate before the next canvas, and a folder of 24 MP photos grew to 330 MiB; with files kept
// there it peaked 6 to 10 MiB higher than now.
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
