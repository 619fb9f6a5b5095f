// The program's heap blocks start on a page, whatever their size, so the kernel's copies into and
// out of the record buffer run at the same alignment on every run and every build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <unistd.h>

#include "disk/platform_io.h"

namespace {

TEST(PlatformIoBlocks, StartOnAPageAndHoldTheirBytes)
{
    const std::uintptr_t pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Every record size, and the record orders of the smallest and the largest step.
    const std::size_t sizes[] = {512, 1024, 2048, 4096, 8192, 16384, 64 * 4, 20480 * 4};
    for (std::size_t bytes : sizes) {
        // Two at once, as a step holds its buffer and its order together.
        void* first = PlatformIo::obtainBlock(bytes);
        void* second = PlatformIo::obtainBlock(bytes);
        ASSERT_NE(first, nullptr) << bytes << " bytes";
        ASSERT_NE(second, nullptr) << bytes << " bytes";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % pageSize, 0u) << bytes << " bytes";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % pageSize, 0u) << bytes << " bytes";
        std::memset(first, 0x5A, bytes);
        std::memset(second, 0xA5, bytes);
        EXPECT_EQ(static_cast<unsigned char*>(first)[bytes - 1], 0x5A) << bytes << " bytes";
        PlatformIo::releaseBlock(first);
        PlatformIo::releaseBlock(second);
    }
}

}  // namespace
