// How a series looks, the same in both panels and the legend: its colour, marker shape and line
// dashes; and the regime labels the panels share.
#pragma once

#include <string>
#include <vector>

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
