// The summary benchlog run prints on standard output: per build a heading with its runs and
// regime, the device's evidence for orvane, then one line per figure with the median and its
// spread. It fits 100 columns; the wide form adds the minimum and maximum.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/figure_summary.h"

struct BuildNote {
    std::string runs;      // "5 runs, 1 failed; page cache"
    std::string evidence;  // a line of its own under the heading, "" for none
};

struct BuildSection {
    std::string build;
    BuildNote note;
};

struct SummaryStyle {
    bool wide = false;
    std::string advice;  // shown once when a figure is below resolution
};

// One section per build, in the order given; a build without figures says so.
std::string summaryTable(const std::vector<FigureSummary>& figures, const std::vector<BuildSection>& builds,
                         const SummaryStyle& style);

// The advice for a figure below the clock's resolution, as true for the size the run used
// ("1" to "10" or ":"): a larger file where there is one, and what such a figure is worth.
std::string resolutionAdvice(const std::string& size);

// Appends text to line in a column of width characters, right- or left-aligned; a longer text
// widens the column, as the reports' own fields do.
void appendColumn(std::string& line, const std::string& text, std::size_t width, bool right);
