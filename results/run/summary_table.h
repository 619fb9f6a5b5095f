// The summary benchlog run prints on standard output: per build a heading with its runs and
// regime, the device's evidence for orvane, then one line per figure with its estimate and 95 %
// interval (a bound with its limits). The wide form adds, per build, the medians of what the
// reports printed with their quartiles and range. The narrow form fits 100 columns.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/figure_summary.h"
#include "results/analysis/number_text.h"
#include "results/formats/table.h"
#include "results/run/figure_estimates.h"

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

// One build's part of the summary, as data: its heading, and its figures as two tables (the
// estimates, and what the reports printed, which the text shows in the wide form only). A build
// without figures has tables without rows.
struct SummarySection {
    std::string heading;   // "orvane (20 runs; page cache)"
    std::string evidence;  // "" for none
    Table estimates;
    Table printed;
};

struct Summary {
    std::vector<SummarySection> sections;
    std::vector<std::string> notes;  // after the tables: what a bound is, the advice below resolution
};

// One section per build, in the order given. Each figure of figures is shown with its entry of
// estimates, where it has one. The style's advice becomes a note where a figure needs it.
Summary summaryOf(const std::vector<FigureSummary>& figures, const std::vector<FigureEstimate>& estimates,
                  const std::vector<BuildSection>& builds, const SummaryStyle& style);

// The summary as text, with the printed values' table where wide.
std::string summaryText(const Summary& summary, bool wide);

// summaryText of summaryOf: what run prints.
std::string summaryTable(const std::vector<FigureSummary>& figures, const std::vector<FigureEstimate>& estimates,
                         const std::vector<BuildSection>& builds, const SummaryStyle& style);

// The advice for a figure below the clock's resolution, as true for the size the run used
// ("1" to "10" or ":"): a larger file where there is one, and what such a figure is worth.
std::string resolutionAdvice(const std::string& size);

// The columns that name a figure (figure, size, unit), indented under its build's heading: every
// table of figures that run prints (the summary's and the precision note's) starts with them, so
// they line up.
std::vector<TableColumn> figureLabelColumns();
