// Collects the parser's runs and damage reports in vectors.
#include "results/tests/parse_collect.h"

// Runs a ReportParser over a whole text, its two sinks appending each run and each damage report
// to one ParsedText; printedOf then looks up a figure in such a run.
ParsedText parsedText(const std::string& text, const std::string& source)
{
    ParsedText parsed;
    ReportParser parser;
    startParsing(parser, source,
                 ReportSinks{[&](const Report& run) { parsed.runs.push_back(run); },
                             [&](long long line, const std::string& what) {
                                 parsed.damage.push_back(std::to_string(line) + ": " + what);
                             }});
    parseText(parser, text);
    // Taken after parseText, when the parser has counted the blocks of the whole text.
    parsed.blocks = parser.blockCount;
    return parsed;
}

std::string printedOf(const Report& run, const std::string& name, const std::string& recordSize,
                      const std::string& unit)
{
    for (const Figure& figure : run.figures)
        if (figure.name == name && figure.recordSize == recordSize && figure.unit == unit)
            return figure.printed;
    return "<none>";
}
