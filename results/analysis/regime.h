// Which regime a figure measured: the page cache or the device for orvane (or, on a drive with
// synchronous writes, the drive for its writes and the page cache for its reads), the core or the
// level of the memory hierarchy that holds veskar's arrays, or nothing trustworthy at all when the
// span was too short for the millisecond clock. Users otherwise take page-cache rates for their disk
// and L2 copies for their memory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/machine_facts.h"
#include "results/report/figure_catalogue.h"
#include "results/report/report.h"
#include "system/memory_tests.h"


inline constexpr char pageCacheRegime[] = "page cache";
inline constexpr char deviceRegime[] = "device";
// A drive whose writes are synchronous (mounted -o sync): each write pass waits for the drive,
// while the read passes still find the file in the page cache. The run as a whole is labelled
// with both halves, a single pass with its own half, and a figure of both kinds of pass (a record
// size's or the run's totals) with none: no single regime applies, as to veskar's total.
inline constexpr char writesToDriveRegime[] = "writes: drive";
inline constexpr char readsFromPageCacheRegime[] = "reads: page cache";
inline constexpr char synchronousWritesRegime[] = "writes: drive, reads: page cache";
inline constexpr char coreRegime[] = "core";
inline constexpr char memoryRegime[] = "memory";
inline constexpr char belowResolutionRegime[] = "below resolution";

// A span of fewer clock ticks than this is dominated by where the ticks fell: at 2 ticks the
// reading may be off by half.
inline constexpr double resolutionTicks = 3.0;

// orvane never syncs, so its file stays in the page cache whenever it fits in the memory the
// system has free; only a file larger than that forces the device. A drive whose writes are
// synchronous sends the writes to the device all the same: synchronousWritesRegime then. Empty
// when free memory is unknown; synchronous writes unknown count as none, as nearly every mount
// is so.
std::string diskRegime(double fileMegabytes, long long availableMemoryBytes, std::optional<bool> synchronousWrites);

// The regime of an orvane figure whose span is seconds, in a run of diskRunRegime: in a run with
// synchronous writes a write pass or a read pass takes its own half of the label and a figure of
// both kinds none (empty); in any other run every figure takes the run's label.
std::string diskPassRegime(const std::string& diskRunRegime, const FigureKind& seconds);

// veskar's memory tests work on two 1 MB arrays: the smallest data or unified cache level that
// holds both, or "memory" when none does. Empty when the system names no caches.
std::string arrayRegime(const std::vector<CacheLevel>& caches);

// Both of veskar's arrays, as veskar declares them.
inline constexpr long long veskarArrayBytes = 2LL * arraySize;

// True for seconds that are 0 or shorter than resolutionTicks ticks of the clock or the printed
// step, whichever is coarser.
bool belowResolution(double seconds, double printedStep);

// The regime of one figure, given the run-wide regimes: "below resolution" when its span is too
// short for the clock or for the decimals its seconds are printed with, else the run's disk
// regime (orvane) or "core" / the array regime (veskar). Empty where no single regime applies
// (veskar's total, elapsed, calibration) and for a figure the catalogue does not know.
std::string figureRegime(const FigureKind* figure, std::optional<double> spanSeconds,
                         const std::string& diskRunRegime, const std::string& arrayRunRegime);
