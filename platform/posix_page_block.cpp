// POSIX page-aligned blocks: posix_memalign at the system's page size; free releases them.
#include "platform/page_block.h"

#include <cstdlib>
#include <unistd.h>

void* obtainPageAlignedBlock(std::size_t bytes)
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    void* block = nullptr;
    if (posix_memalign(&block, pageSize > 0 ? static_cast<std::size_t>(pageSize) : 4096, bytes) != 0)
        return nullptr;
    return block;
}

void releasePageAlignedBlock(void* block)
{
    std::free(block);
}
