// Heap blocks that start on a page boundary. Where a record buffer lies within its page changes
// how fast the kernel copies records into and out of it (a buffer 16 bytes into a page made
// 16384-byte reads four times slower than a page-aligned one), so orvane's buffers always start
// on a page and the figures do not depend on where the allocator happened to place them.
#pragma once

#include <cstddef>

// nullptr when the request cannot be met.
void* obtainPageAlignedBlock(std::size_t bytes);
void releasePageAlignedBlock(void* block);
