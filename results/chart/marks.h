// How a series looks, the same in both panels and the legend: its colour, marker shape and line
// dashes; the marks of an estimate (its interval, its tooltip, the band of a rate known only from
// below); and the regime labels the panels share.
#pragma once

#include <string>
#include <vector>

#include "results/analysis/number_text.h"
#include "results/chart/series.h"
#include "results/chart/svg_writer.h"

const char* colourOf(int series);
// 0 circle, 1 square, 2 triangle, 3 diamond.
int shapeOf(int series);
// The stroke-dasharray attribute of the series' lines, with its leading space; "" for solid.
std::string dashesOf(int series);

// A marker centred on (x, y) with the series' shape; attributes name the figure it stands for.
// A hollow marker stands for a figure whose span was only a few clock ticks long.
void marker(Svg& svg, int series, double x, double y, const std::string& attributes, double radius = 3.5,
            bool hollow = false);

// What made an estimate, for its tooltip: the estimator's name as the results document has it
// and what it means, with the number of runs; a single run says it has no interval.
// why: for a bound, why the runs give only limits (as a clause: "the report prints ...").
std::string estimatorWords(const RateEstimate& rate, const std::string& why);

// The attributes every drawn estimate carries, so that a test or a script reads back exactly what
// was drawn: data-value, data-low, data-high, data-estimator and data-runs.
std::string estimateAttributes(const RateEstimate& rate);

// An error bar from low to high across a line at `across` (vertical when `vertical`, a bar
// of the disk panel; else horizontal, along veskar's bars), with caps at its finite ends; where
// high is infinite it runs to the axis end `open` and ends in an arrow head. The group's class is
// "interval", with the estimate's attributes.
void drawInterval(Svg& svg, const RateEstimate& rate, bool vertical, double across, double lowAt, double highAt,
                  bool openEnded, const std::string& stroke);

// The band of a rate known only from below: a pale strip in the series' colour from the least
// rate to the axis end. Class "below-print"; attributes name the figure, as a marker's do.
void drawBand(Svg& svg, int series, const Box& strip, const RateEstimate& rate, const std::string& tooltip,
              const std::string& attributes);

// The regime all series share, or "" when they differ.
std::string sharedRegime(const std::vector<std::string>& regimes);
// The distinct regimes with how many series have each: "L2 (12), L3 (8)".
std::string regimeCounts(const std::vector<std::string>& regimes);

// Inputs up to this many get a label beside each series or bar; more share one label per regime,
// where one label per series would pile up.
inline constexpr int labelledSeriesLimit = 6;

inline const std::string tickText = "font-size=\"10\" fill=\"#333\"";
inline const std::string gridLine = "stroke=\"#e3e3e3\" stroke-width=\"1\"";
inline const std::string axisLine = "stroke=\"#555\" stroke-width=\"1\"";
// The fill of the strip that lists what the report prints too coarsely to draw.
inline const std::string belowPrintFill = "#F3EEE2";
