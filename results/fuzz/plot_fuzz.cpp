// libFuzzer target: any bytes as an input of benchlog plot, through to its chart. Nothing may
// crash, hang or grow without bound, and every chart must be well-formed XML (checked by expat).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <expat.h>

#include "results/fuzz/plot_one_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string svg = chartOfBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (svg.empty())
        return 0;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    const bool wellFormed = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), XML_TRUE) != XML_STATUS_ERROR;
    XML_ParserFree(parser);
    if (!wellFormed)
        std::abort();
    return 0;
}
