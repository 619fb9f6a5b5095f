// One table per build as data (formats/table.h), the figures in the order the program prints
// them. The columns are sized for the widest figures the programs print (11-digit byte rates); a
// wider value widens its own line only. What the run was for (the estimates) comes first; the medians
// of the printed values, quantised to the clock's step, only where asked for.
#include "results/run/summary_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
        decimals = kind->decimals + (kind->isSeconds ? 1 : 0);
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, value);
    return text;
}

std::string printedRangeText(const FigureSummary& figure, double low, double high)
{
    return printedValueText(figure, low) + ".." + printedValueText(figure, high);
}

// The columns that name a figure and its runs, shared by both tables, and the regime that ends
// each row.
std::vector<TableColumn> labelColumns()
{
    std::vector<TableColumn> columns = figureLabelColumns();
    columns.push_back({"n", "n", Align::Right, "", 3, " ", false});
    return columns;
}

TableColumn regimeColumn()
{
    return {"regime", "regime", Align::Left, "", 0, "  ", false};
}

Table estimateTable(const std::string& build)
{
    Table table{"Estimates of " + build, labelColumns(), {}};
    table.columns.push_back({"estimate", "estimate", Align::Right, "", 12, " ", false});
    table.columns.push_back({"ci", "95 % interval", Align::Right, "", 25, " ", true});
    table.columns.push_back(regimeColumn());
    return table;
}

Table printedTable(const std::string& build)
{
    Table table{"What the reports of " + build + " printed", labelColumns(), {}};
    table.columns.push_back({"median", "median", Align::Right, "", 12, " ", false});
    table.columns.push_back({"quartiles", "quartiles", Align::Right, "", 25, " ", true});
    table.columns.push_back({"range", "min..max", Align::Right, "", 25, " ", true});
    table.columns.push_back({"iqr_percent", "IQR%", Align::Right, "", 5, " ", false});
    table.columns.push_back(regimeColumn());
    return table;
}

std::vector<TableCell> labelCells(const FigureSummary& figure)
{
    TableCell size = textCell(figure.recordSize);
    if (!figure.recordSize.empty()) {
        char* end = nullptr;
        const double number = std::strtod(figure.recordSize.c_str(), &end);
        if (end != nullptr && *end == '\0')
            size.number = number;
    }
    return {textCell(figure.figure), size, textCell(figure.unit), numberCell(std::to_string(figure.n), figure.n)};
}

TableCell rangeCell(const FigureSummary& figure, double low, double high)
{
    TableCell cell = textCell(printedRangeText(figure, low, high));
    cell.low = low;
    cell.high = high;
    return cell;
}

// The lead table's row: what the runs let us say of the figure.
TableRow estimateFigureRow(const FigureSummary& figure, const FigureEstimate* entry)
{
    TableRow row{labelCells(figure), ""};
    TableCell estimate = textCell("n/a");
    TableCell interval;
    if (entry && entry->value) {
        const Estimate& value = *entry->value;
        // n is the runs the estimate counts: a rate's runs that printed n/a are spans of 0 ms in it.
        if (value.runs > 0)
            row.cells[3] = numberCell(std::to_string(value.runs), static_cast<double>(value.runs));
        if (value.estimator == Estimator::Bound) {
            estimate = textCell("bound");
            row.mark = "bound";
        } else {
            estimate = numberCell(estimateText(value.estimate), value.estimate);
        }
        interval = textCell(intervalText(value));
        interval.low = value.ciLow;
        interval.high = value.ciHigh;
    } else if (figure.n > 0) {
        // Not a span (the calibration count): what the runs printed is all there is.
        estimate = numberCell(printedValueText(figure, figure.median), figure.median);
        interval = textCell("median, no interval");
    }
    row.cells.push_back(estimate);
    row.cells.push_back(interval);
    row.cells.push_back(textCell(figure.regime));
    return row;
}

// The wide form's second table: the printed values' median and spread.
TableRow printedFigureRow(const FigureSummary& figure)
{
    TableRow row{labelCells(figure), ""};
    if (figure.n == 0) {
        row.cells.insert(row.cells.end(), {textCell("n/a"), TableCell{}, TableCell{}, TableCell{}, textCell(figure.regime)});
        return row;
    }
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.0f%%", relativeSpread(figure));
    row.cells.push_back(numberCell(printedValueText(figure, figure.median), figure.median));
    row.cells.push_back(rangeCell(figure, figure.lowerQuartile, figure.upperQuartile));
    row.cells.push_back(rangeCell(figure, figure.minimum, figure.maximum));
    row.cells.push_back(numberCell(spread, relativeSpread(figure)));
    row.cells.push_back(textCell(figure.regime));
    return row;
}

}  // namespace

Summary summaryOf(const std::vector<FigureSummary>& figures, const std::vector<FigureEstimate>& estimates,
                  const std::vector<BuildSection>& builds, const SummaryStyle& style)
{
    Summary summary;
    bool anyBelowResolution = false;
    bool anyBound = false;
    for (const BuildSection& section : builds) {
        SummarySection part{section.build + (section.note.runs.empty() ? "" : " (" + section.note.runs + ")"),
                            section.note.evidence, estimateTable(section.build), printedTable(section.build)};
        for (const FigureSummary& figure : figures) {
            if (figure.build != section.build)
                continue;
            anyBelowResolution = anyBelowResolution || figure.regime == belowResolutionRegime;
            const FigureEstimate* entry = findEstimate(estimates, figure.build, figure.kind);
            anyBound = anyBound || (entry && entry->value->estimator == Estimator::Bound);
            part.estimates.rows.push_back(estimateFigureRow(figure, entry));
            part.printed.rows.push_back(printedFigureRow(figure));
        }
        summary.sections.push_back(std::move(part));
    }
    if (anyBound)
        summary.notes.push_back(boundNote);
    if (anyBelowResolution && !style.advice.empty())
        summary.notes.push_back(style.advice);
    return summary;
}

std::string summaryText(const Summary& summary, bool wide)
{
    std::string text;
    for (const SummarySection& section : summary.sections) {
        if (!text.empty())
            text += "\n";
        text += section.heading + "\n";
        if (!section.evidence.empty())
            text += "  " + section.evidence + "\n";
        if (section.estimates.rows.empty()) {
            text += "  no report\n";
            continue;
        }
        text += tableText(section.estimates);
        if (wide)
            text += "  what the reports printed:\n" + tableText(section.printed);
    }
    for (const std::string& note : summary.notes)
        text += "\n" + note + "\n";
    return text;
}

std::string summaryTable(const std::vector<FigureSummary>& figures, const std::vector<FigureEstimate>& estimates,
                         const std::vector<BuildSection>& builds, const SummaryStyle& style)
{
    return summaryText(summaryOf(figures, estimates, builds, style), style.wide);
}

std::string resolutionAdvice(const std::string& size)
{
    // These two sizes leave no larger file to suggest, so the text drops the hint about --size.
    if (size == ":" || size == "10")
        return "below resolution: the span was shorter than 3 clock ticks, even with orvane's largest file;\n"
               "such a figure gives its order of magnitude only.";
    return "below resolution: the span was shorter than 3 clock ticks. orvane's spans grow with its file\n"
           "(benchlog run --size : for the largest); veskar's are fixed, and such a figure gives its order\n"
           "of magnitude only.";
}

std::vector<TableColumn> figureLabelColumns()
{
    return {{"figure", "figure", Align::Left, "", 18, "  ", false},
            {"record_size", "size", Align::Right, "", 5, " ", false},
            {"unit", "unit", Align::Left, "", 5, " ", false}};
}
