// What the compare fuzz target does with one input, apart from the fuzzer, so that the unit
// tests of every build replay its seeds and regressions: the bytes before the first NUL are
// BASE and those after it NEW (without a NUL, the input is compared with itself), each read as
// text or as a benchlog document; the comparison then goes through all three writers.
#pragma once

#include <string>
#include <string_view>

struct CompareFuzzOutcome {
    std::size_t baseRuns = 0;
    std::size_t newRuns = 0;
    std::size_t figures = 0;  // matched figures
    std::string table;        // the narrow table
};

CompareFuzzOutcome compareFuzzInput(std::string_view bytes);
