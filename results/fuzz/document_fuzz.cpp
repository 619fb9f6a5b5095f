// libFuzzer target: any bytes through the document reader, the first part from memory and the
// rest streamed from a file, as a command reads them. Every run it accepts is written as JSON
// and read back, and must come back the same: what benchlog json writes, benchlog reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "results/formats/csv.h"
#include "results/formats/json.h"
#include "results/report/document_reader.h"

namespace {

void checkRoundTrip(const Report& run)
{
    std::string csv;
    appendCsvRows(csv, run);
    std::string document;
    appendJsonOpening(document);
    appendJsonRun(document, run, true);
    appendJsonClosing(document);
    std::vector<Report> again;
    readDocument(document, nullptr, [&](const Report& read) { again.push_back(read); },
                 [](long long, const std::string&) {});
    // The run's block stands as read: a results file's numbering is already in it.
    if (again.size() != 1 || !(again[0] == run))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t given = text.size() / 2;
    std::FILE* rest = fmemopen(const_cast<char*>(text.data() + given), text.size() - given, "rb");
    readDocument(text.substr(0, given), text.size() > given ? rest : nullptr, checkRoundTrip,
                 [](long long, const std::string&) {});
    if (rest != nullptr)
        std::fclose(rest);
    return 0;
}
