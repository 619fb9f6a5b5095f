// Regime labels from the machine's facts and the figures' own spans.
#include "results/analysis/regime.h"

#include <algorithm>

std::string diskRegime(double fileMegabytes, long long availableMemoryBytes)
{
    if (availableMemoryBytes < 0)
        return "";
    return fileMegabytes * 1048576.0 <= static_cast<double>(availableMemoryBytes) ? pageCacheRegime : deviceRegime;
}

std::string arrayRegime(const std::vector<CacheLevel>& caches)
{
    if (caches.empty())
        return "";
    std::vector<CacheLevel> dataCaches;
    for (const CacheLevel& cache : caches)
        if (cache.type != "Instruction" && cache.bytes > 0)
            dataCaches.push_back(cache);
    std::sort(dataCaches.begin(), dataCaches.end(), [](const auto& a, const auto& b) { return a.level < b.level; });
    for (const CacheLevel& cache : dataCaches)
        if (cache.bytes >= veskarArrayBytes)
            return std::string(1, 'L') += std::to_string(cache.level);
    return memoryRegime;
}

bool belowResolution(double seconds, double printedStep)
{
    return seconds < resolutionTicks * std::max(clockTickSeconds, printedStep) - 1e-9;
}

std::string secondsFigureOf(const std::string& program, const std::string& figure)
{
    if (program == "orvane" && figure == "size_rate")
        return "size_total";
    if (program == "orvane" && figure == "total_rate")
        return "total";
    return figure;
}

namespace {

bool isProcessorTest(const std::string& figure)
{
    return figure == "null_loop" || figure == "integer" || figure == "multiply" || figure == "floating_point";
}

bool isMemoryTest(const std::string& figure)
{
    return figure == "create_arrays" || figure == "copy_array" || figure == "random_copy_array";
}

}  // namespace

std::string figureRegime(const std::string& program, const std::string& figure, std::optional<double> spanSeconds,
                         const std::string& diskRunRegime, const std::string& arrayRunRegime)
{
    if (program == "orvane") {
        if (spanSeconds && belowResolution(*spanSeconds, orvanePrintedStep))
            return belowResolutionRegime;
        return diskRunRegime;
    }
    if (!isProcessorTest(figure) && !isMemoryTest(figure))
        return "";
    if (spanSeconds && belowResolution(*spanSeconds, veskarPrintedStep))
        return belowResolutionRegime;
    return isProcessorTest(figure) ? coreRegime : arrayRunRegime;
}
