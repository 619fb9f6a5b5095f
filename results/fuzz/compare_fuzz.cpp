// libFuzzer target: any two inputs through benchlog compare's reading, matching, statistics and
// writers. Nothing may crash, hang or grow without bound, whatever the figures hold (NaN-free
// but huge numbers, names never seen, builds of any name).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "results/fuzz/compare_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    compareFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
