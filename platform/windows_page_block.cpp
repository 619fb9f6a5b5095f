// Windows page-aligned blocks: the C runtime's aligned heap at the 4096-byte page of every
// Windows processor; such blocks must go back through _aligned_free.
#include "platform/page_block.h"

#include <malloc.h>

void* obtainPageAlignedBlock(std::size_t bytes)
{
    return _aligned_malloc(bytes, 4096);
}

void releasePageAlignedBlock(void* block)
{
    _aligned_free(block);
}
