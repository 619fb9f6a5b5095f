#include "results/tests/chart_text.h"

#include <cerrno>
#include <cstring>

#include "results/report/printable_text.h"

std::vector<ChartRun> chartRunsOf(const std::vector<Report>& runs)
{
    ChartInput input;
    for (const Report& run : runs)
        keepChartRun(input, run);
    return std::move(input.runs);
}

InputOutcome readChartText(const std::string& path, const std::string& text, ChartInput& input, std::FILE* diagnostics)
{
    std::FILE* file = std::tmpfile();
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
        printDiagnostic(diagnostics, "benchlog: " + path + ": cannot hold the text: " + std::strerror(errno));
        if (file != nullptr)
            std::fclose(file);
        return {};
    }
    std::rewind(file);
    const InputOutcome outcome = readChartStream(path, file, input, diagnostics);
    std::fclose(file);
    return outcome;
}
