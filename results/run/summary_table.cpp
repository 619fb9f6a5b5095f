// Fixed-width text: one table per build, the figures in the order the program prints them. The
// columns are sized for the widest figures the programs print (11-digit byte rates); a wider
// value widens its own line only.
#include "results/run/summary_table.h"

#include <cstdio>

#include "results/analysis/regime.h"
#include "results/report/figure_catalogue.h"

namespace {

// Seconds with a decimal more than the program prints (a median of two readings can fall
// between them), everything else as printed, never in exponent notation.
std::string valueText(const FigureSummary& figure, double value)
{
    int decimals = 0;
    const std::optional<Program> program = programNamed(figure.program);
    if (const FigureKind* kind = program ? findFigureKind(*program, figure.figure, figure.recordSize, figure.unit) : nullptr)
        decimals = kind->decimals + (kind->lowerIsBetter ? 1 : 0);
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    return text;
}

std::string rangeText(const FigureSummary& figure, double low, double high)
{
    return valueText(figure, low) + ".." + valueText(figure, high);
}


struct Columns {
    std::string figure, size, unit, n, median, quartiles, range, spread, regime;
};

std::string row(const Columns& c, bool wide)
{
    std::string line = "  ";
    appendColumn(line, c.figure, 18, false);
    line += ' ';
    appendColumn(line, c.size, 5, true);
    line += ' ';
    appendColumn(line, c.unit, 5, false);
    line += ' ';
    appendColumn(line, c.n, 3, true);
    line += ' ';
    appendColumn(line, c.median, 12, true);
    line += ' ';
    appendColumn(line, c.quartiles, 25, true);
    if (wide) {
        line += ' ';
        appendColumn(line, c.range, 25, true);
    }
    line += ' ';
    appendColumn(line, c.spread, 5, true);
    line += "  ";
    line += c.regime;
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    line += '\n';
    return line;
}

std::string figureRow(const FigureSummary& figure, bool wide)
{
    if (figure.n == 0)
        return row({figure.figure, figure.recordSize, figure.unit, "0", "n/a", "", "", "", figure.regime}, wide);
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.0f%%", relativeSpread(figure));
    return row({figure.figure, figure.recordSize, figure.unit, std::to_string(figure.n), valueText(figure, figure.median),
                rangeText(figure, figure.lowerQuartile, figure.upperQuartile),
                rangeText(figure, figure.minimum, figure.maximum), spread, figure.regime},
               wide);
}

}  // namespace

std::string summaryTable(const std::vector<FigureSummary>& figures, const std::vector<BuildSection>& builds,
                         const SummaryStyle& style)
{
    std::string text;
    bool anyBelowResolution = false;
    for (const BuildSection& section : builds) {
        text += (text.empty() ? "" : "\n") + section.build +
                (section.note.runs.empty() ? "" : " (" + section.note.runs + ")") + "\n";
        if (!section.note.evidence.empty())
            text += "  " + section.note.evidence + "\n";
        std::string rows;
        for (const FigureSummary& figure : figures) {
            if (figure.build != section.build)
                continue;
            anyBelowResolution = anyBelowResolution || figure.regime == belowResolutionRegime;
            rows += figureRow(figure, style.wide);
        }
        if (rows.empty())
            text += "  no report\n";
        else
            text += row({"figure", "size", "unit", "n", "median", "quartiles", "min..max", "IQR%", "regime"}, style.wide) +
                    rows;
    }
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

void appendColumn(std::string& line, const std::string& text, std::size_t width, bool right)
{
    const std::size_t pad = text.size() < width ? width - text.size() : 0;
    if (right)
        line.append(pad, ' ');
    line.append(text);
    if (!right)
        line.append(pad, ' ');
}
