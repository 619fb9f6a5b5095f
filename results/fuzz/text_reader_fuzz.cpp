// libFuzzer target: any bytes through the text reader, and every run that comes out through the
// CSV and JSON writers. Nothing may crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "results/formats/csv.h"
#include "results/formats/json.h"
#include "results/report/text_reader.h"

namespace {

void writeOut(const Report& run)
{
    std::string out;
    appendCsvRows(out, run);
    appendJsonRun(out, run, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReportParser parser;
    startParsing(parser, "fuzz", ReportSinks{writeOut, [](long long, const std::string&) {}});
    parseText(parser, text);
    return 0;
}
