// Fixed-width text: one table per build, the figures in the order the program prints them. The
// columns are sized for the widest figures the programs print (11-digit byte rates); a wider
// value widens its own line only. What the run was for (the estimates) comes first; the medians
// of the printed values, quantised to the clock's step, only where asked for.
#include "results/run/summary_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "results/analysis/regime.h"
#include "results/report/figure_catalogue.h"

namespace {

constexpr char boundNote[] =
    "bound: the reports do not let us count this figure's clock ticks (orvane's single passes print\n"
    "only hundredths of a second; veskar's tests from the floating-point one on start at a phase\n"
    "its calibration's tick fixes): its mean lies within the limits shown, and no estimate is made.";

// Seconds with a decimal more than the program prints (a median of two readings can fall
// between them), everything else as printed, never in exponent notation.
std::string printedValueText(const FigureSummary& figure, double value)
{
    int decimals = 0;
    if (const FigureKind* kind = figure.kind)
        decimals = kind->decimals + (kind->lowerIsBetter ? 1 : 0);
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    return text;
}

std::string printedRangeText(const FigureSummary& figure, double low, double high)
{
    return printedValueText(figure, low) + ".." + printedValueText(figure, high);
}

std::string trimmedLine(std::string line)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line + '\n';
}

std::string labelColumns(const std::string& figure, const std::string& size, const std::string& unit,
                         const std::string& n)
{
    std::string line = figureColumns(figure, size, unit);
    line += ' ';
    appendColumn(line, n, 3, true);
    return line;
}

// The lead table: what the runs let us say of each figure.
struct EstimateColumns {
    std::string figure, size, unit, n, estimate, interval, regime;
};

std::string estimateRow(const EstimateColumns& c)
{
    std::string line = labelColumns(c.figure, c.size, c.unit, c.n);
    line += ' ';
    appendColumn(line, c.estimate, 12, true);
    line += ' ';
    appendColumn(line, c.interval, 25, true);
    line += "  ";
    line += c.regime;
    return trimmedLine(line);
}


std::string estimateFigureRow(const FigureSummary& figure, const FigureEstimate* entry)
{
    EstimateColumns columns{figure.figure, figure.recordSize, figure.unit, std::to_string(figure.n), "n/a", "",
                            figure.regime};
    if (entry && entry->value) {
        const Estimate& value = *entry->value;
        // n is the runs the estimate counts: a rate's runs that printed n/a are spans of 0 ms in it.
        if (value.runs > 0)
            columns.n = std::to_string(value.runs);
        columns.estimate = value.estimator == Estimator::Bound ? "bound" : estimateText(value.estimate);
        columns.interval = intervalText(value);
    } else if (figure.n > 0) {
        // Not a span (the calibration count): what the runs printed is all there is.
        columns.estimate = printedValueText(figure, figure.median);
        columns.interval = "median, no interval";
    }
    return estimateRow(columns);
}

// The wide form's second table: the printed values' median and spread.
struct PrintedColumns {
    std::string figure, size, unit, n, median, quartiles, range, spread, regime;
};

std::string printedRow(const PrintedColumns& c)
{
    std::string line = labelColumns(c.figure, c.size, c.unit, c.n);
    line += ' ';
    appendColumn(line, c.median, 12, true);
    line += ' ';
    appendColumn(line, c.quartiles, 25, true);
    line += ' ';
    appendColumn(line, c.range, 25, true);
    line += ' ';
    appendColumn(line, c.spread, 5, true);
    line += "  ";
    line += c.regime;
    return trimmedLine(line);
}

std::string printedFigureRow(const FigureSummary& figure)
{
    if (figure.n == 0)
        return printedRow({figure.figure, figure.recordSize, figure.unit, "0", "n/a", "", "", "", figure.regime});
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.0f%%", relativeSpread(figure));
    return printedRow({figure.figure, figure.recordSize, figure.unit, std::to_string(figure.n),
                       printedValueText(figure, figure.median),
                       printedRangeText(figure, figure.lowerQuartile, figure.upperQuartile),
                       printedRangeText(figure, figure.minimum, figure.maximum), spread, figure.regime});
}

}  // namespace

std::string summaryTable(const std::vector<FigureSummary>& figures, const std::vector<FigureEstimate>& estimates,
                         const std::vector<BuildSection>& builds, const SummaryStyle& style)
{
    std::string text;
    bool anyBelowResolution = false;
    bool anyBound = false;
    for (const BuildSection& section : builds) {
        if (!text.empty())
            text += "\n";
        text += section.build + (section.note.runs.empty() ? "" : " (" + section.note.runs + ")") + "\n";
        if (!section.note.evidence.empty())
            text += "  " + section.note.evidence + "\n";
        std::string estimateRows;
        std::string printedRows;
        for (const FigureSummary& figure : figures) {
            if (figure.build != section.build)
                continue;
            anyBelowResolution = anyBelowResolution || figure.regime == belowResolutionRegime;
            const FigureEstimate* entry =
                findEstimate(estimates, figure.build, figure.kind);
            anyBound = anyBound || (entry && entry->value->estimator == Estimator::Bound);
            estimateRows += estimateFigureRow(figure, entry);
            printedRows += printedFigureRow(figure);
        }
        if (estimateRows.empty()) {
            text += "  no report\n";
            continue;
        }
        text += estimateRow({"figure", "size", "unit", "n", "estimate", "95 % interval", "regime"}) + estimateRows;
        if (style.wide)
            text += "  what the reports printed:\n" +
                    printedRow({"figure", "size", "unit", "n", "median", "quartiles", "min..max", "IQR%", "regime"}) +
                    printedRows;
    }
    if (anyBound)
        text += "\n" + std::string(boundNote) + "\n";
    if (anyBelowResolution && !style.advice.empty())
        text += "\n" + style.advice + "\n";
    return text;
}

std::string resolutionAdvice(const std::string& size)
{
    if (size == ":" || size == "10")
        return "below resolution: the span was shorter than 3 clock ticks, even with orvane's largest file;\n"
               "such a figure gives its order of magnitude only.";
    return "below resolution: the span was shorter than 3 clock ticks. orvane's spans grow with its file\n"
           "(benchlog run --size : for the largest); veskar's are fixed, and such a figure gives its order\n"
           "of magnitude only.";
}

std::string figureColumns(const std::string& figure, const std::string& size, const std::string& unit)
{
    std::string line = "  ";
    appendColumn(line, figure, 18, false);
    line += ' ';
    appendColumn(line, size, 5, true);
    line += ' ';
    appendColumn(line, unit, 5, false);
    return line;
}

void appendColumn(std::string& line, const std::string& text, std::size_t width, bool right)
{
    const std::size_t pad = text.size() < width ? width - text.size() : 0;
    if (right)
        line.append(pad, ' ');
    line.append(text);
    if (!right)
        line.append(pad, ' ');
}
