// The number formats of benchlog's texts. snprintf with the C locale's point, never the user's.
#include "results/analysis/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string estimateText(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "n/a" : "inf";
    const double magnitude = std::fabs(value);
    const int decimals =
        magnitude > 0.0 ? std::clamp(3 - static_cast<int>(std::floor(std::log10(magnitude))), 0, 12) : 0;
    return formatted("%.*f", decimals, value);
}

std::string intervalText(const Estimate& value)
{
    // A span whose limits reach 0 s has a rate without an upper end.
    if (std::isinf(value.ciHigh))
        return "at least " + estimateText(value.ciLow);
    return estimateText(value.ciLow) + ".." + estimateText(value.ciHigh);
}

std::string columnEstimateText(double value, std::size_t width)
{
    // A rate over a span estimated at 0 ticks has no value, as the report's n/a has none.
    if (!std::isfinite(value))
        return "n/a";
    const double magnitude = std::fabs(value);
    const int integerDigits = magnitude >= 1.0 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 0;
    const int leadingZeros = magnitude > 0.0 && magnitude < 1.0 ? -static_cast<int>(std::floor(std::log10(magnitude))) - 1 : 0;
    const int decimals = std::max(0, 5 - integerDigits) + leadingZeros;
    std::string text = formatted("%.*f", magnitude == 0.0 ? 0 : decimals, value);
    for (int digits = std::min(static_cast<int>(width) - 1, 5); text.size() > width && digits >= 1; --digits)
        text = formatted("%.*g", digits, value);
    return text;
}

std::string printedMedianText(const std::optional<double>& median, int decimals, std::size_t width)
{
    if (!median)
        return "n/a";
    const double value = *median;
    const double scaled = value * std::pow(10.0, decimals);
    const bool midpoint = std::isfinite(scaled) && std::fabs(scaled - std::round(scaled)) > 1e-6;
    std::string text = formatted("%.*f", decimals + (midpoint ? 1 : 0), value);
    // From 15 significant digits down: no more than a double holds of a decimal number.
    for (int digits = std::min(static_cast<int>(width) - 1, 15); text.size() > width && digits >= 1; --digits)
        text = formatted("%.*g", digits, value);
    return text;
}

std::string readableRate(double value)
{
    if (std::isinf(value))
        return "no limit";
    if (std::isnan(value))
        return "none";
    const char* const suffixes[] = {"", "k", "M", "G", "T"};
    int power = 0;
    while (std::fabs(value) >= 999.5 && power < 4) {
        value /= 1000.0;
        ++power;
    }
    return formatted("%.3g%s", value, suffixes[power]);
}

std::string fourDigitText(double value)
{
    if (std::isinf(value))
        return "no limit";
    if (std::isnan(value))
        return "";
    return formatted("%.4g", value);
}

std::string precisionText(double percent)
{
    if (!std::isfinite(percent))
        return "none";
    if (percent >= 1000.0)
        return ">999 %";
    return formatted("%.1f %%", percent);
}

std::string percentText(double percent)
{
    return formatted("%g %%", percent);
}
