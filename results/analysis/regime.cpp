// Regime labels from the machine's facts and the figures' own spans.
#include "results/analysis/regime.h"

#include <algorithm>
#include <cmath>

#include "results/analysis/tick_recovery.h"
#include "results/report/figure_catalogue.h"

// Turns what is known of the machine and of a run into a short label, where an empty string means
// that no label applies. The disk and array labels hold for a whole run and are handed to
// figureRegime, which picks the one that fits a single figure and lets a too short span override
// it.
std::string diskRegime(double fileMegabytes, long long availableMemoryBytes, std::optional<bool> synchronousWrites)
{
    if (availableMemoryBytes < 0)
        return "";
    if (fileMegabytes * 1048576.0 > static_cast<double>(availableMemoryBytes))
        return deviceRegime;
    return synchronousWrites.value_or(false) ? synchronousWritesRegime : pageCacheRegime;
}

std::string diskPassRegime(const std::string& diskRunRegime, const FigureKind& seconds)
{
    // Only the combined label has halves to split; any other, the empty one included, passes
    // through unchanged.
    if (diskRunRegime != synchronousWritesRegime)
        return diskRunRegime;
    // The catalogue names each pass by its access pattern, then its direction: seq_write, rand_read.
    const std::string_view name = seconds.name;
    if (seconds.group == FigureGroup::DiskPass && name.ends_with("_write"))
        return writesToDriveRegime;
    if (seconds.group == FigureGroup::DiskPass && name.ends_with("_read"))
        return readsFromPageCacheRegime;
    return "";
}

std::string arrayRegime(const std::vector<CacheLevel>& caches)
{
    if (caches.empty())
        return "";
    std::vector<CacheLevel> dataCaches;
    for (const CacheLevel& cache : caches)
        if (cache.type != "Instruction" && cache.bytes > 0)
            dataCaches.push_back(cache);
    // Ascending levels make the first fit the nearest one: with 48 KB, 1 MB and 32 MB, two 1 MB
    // arrays give L3.
    std::sort(dataCaches.begin(), dataCaches.end(), [](const auto& a, const auto& b) { return a.level < b.level; });
    for (const CacheLevel& cache : dataCaches)
        if (cache.bytes >= veskarArrayBytes)
            return std::string(1, 'L') += std::to_string(cache.level);
    return memoryRegime;
}

bool belowResolution(double seconds, double printedStep)
{
    // The 1e-9 keeps a span of exactly three ticks, left a hair short by rounding, from counting
    // as too short.
    return seconds < resolutionTicks * std::max(secondsPerTick, printedStep) - 1e-9;
}

std::string figureRegime(const FigureKind* figure, std::optional<double> spanSeconds,
                         const std::string& diskRunRegime, const std::string& arrayRunRegime)
{
    // A rate takes the regime of the seconds it divides by.
    const FigureKind* seconds = figure != nullptr ? spanSecondsOf(*figure) : nullptr;
    if (seconds == nullptr)
        return "";
    const bool processor = seconds->group == FigureGroup::Processor;
    // Tested before the resolution, so these veskar figures stay unlabelled however short their
    // span.
    if (!processor && seconds->group != FigureGroup::Memory && seconds->program == Program::Veskar)
        return "";
    // Two decimals make a printed step of 0.01 s, hence a limit of 0.03 s; an unknown span skips
    // the test.
    if (spanSeconds && belowResolution(*spanSeconds, std::pow(10.0, -seconds->decimals)))
        return belowResolutionRegime;
    if (seconds->program == Program::Orvane)
        return diskPassRegime(diskRunRegime, *seconds);
    return processor ? coreRegime : arrayRunRegime;
}
