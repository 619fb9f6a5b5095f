// Numbers as benchlog's tables, notes, bars and tooltips write them: one function per format, so
// a column of estimates reads alike wherever it appears. Which format a place uses is the
// caller's; these only turn a number into its text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "results/analysis/estimators.h"

// printf's format into a string of the length it needs, in the C locale's point (benchlog never
// sets another), for the formats below and the tables that line them up.
template <typename... Values>
std::string formatted(const char* format, Values... values)
{
    const int length = std::snprintf(nullptr, 0, format, values...);
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, values...);
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text;
}

// An estimate to four significant digits and never in exponent notation: estimates lie far
// below what the report prints (0.0003958 s) or far above it (110400000000 B/s), and a column
// of them is read by eye. "n/a" for NaN, "inf" for an infinity. (run's summary and note.)
std::string estimateText(double value);

// An estimate's 95 % interval: "low..high" in estimateText, or "at least low" for a rate whose
// span may reach 0 s.
std::string intervalText(const Estimate& value);

// An estimate in a column of width characters: five significant digits, whole where it is that
// large, and fewer where that does not fit. "n/a" for a value that is not finite. (compare.)
std::string columnEstimateText(double value, std::size_t width);

// A median of printed values with the decimals they were printed with (one more where it is the
// midpoint of two of them), or, where that is longer than width (1e63 KB/s is 64 digits), with
// as many significant digits as fit. "n/a" for none. (compare.)
std::string printedMedianText(const std::optional<double>& median, int decimals, std::size_t width);

// A rate as a tooltip shows it: three digits and k, M, G, T; "no limit" for infinity, "none"
// for NaN. (plot.)
std::string readableRate(double value);

// A fleet's figure, in its table and chart: four significant digits, enough to see a 5 %
// difference; "no limit" for an infinity (a rate whose span may be 0 s), "" for NaN.
std::string fourDigitText(double value);

// A precision reached, as a share of its estimate: "1.9 %", "none" for an infinite one (no
// interval yet), ">999 %".
std::string precisionText(double percent);

// "2 %", "0.5 %": a target as the user gave it.
std::string percentText(double percent);
