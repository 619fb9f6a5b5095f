// The text of orvane's results block: every label, field width and format, defined once. The
// report writes through these formats and benchlog reads logs back through the very same ones,
// so the two cannot drift apart.
#pragma once

#include "disk/pass_table.h"

// One formatted write per line; a format's leading or trailing "\n" makes the empty lines of the
// block.
inline constexpr char resultsHeadingFormat[] = "\nDISK I/O results for %d MB file on drive %c   -   %s\n\n";
inline constexpr char totalSecondsFormat[] = "Total elapsed time excluding overhead was: %6.2lf seconds.\n";
inline constexpr char totalRateFormat[] = "Total transfer rate was: %8.0lf KBytes/sec.\n\n";
inline constexpr char totalRateMissingFormat[] = "Total transfer rate was: %8s KBytes/sec.\n\n";
inline constexpr char recordSizeHeaderLine[] =
    "Record Size -->        512       1024      2048      4096      8192     16384\n";
inline constexpr char recordSizeRuleLine[] =
    "-------------------------------------------------------------------------------\n";

// The seconds of one pass kind at the six record sizes, in PassKind order.
inline constexpr const char* passRowFormats[passKindCount] = {
    "Sequential Writes: %8.2lf  %8.2lf  %8.2lf  %8.2lf  %8.2lf  %8.2lf\n",
    "Sequential Reads:  %8.2lf  %8.2lf  %8.2lf  %8.2lf  %8.2lf  %8.2lf\n",
    "Random Writes:     %8.2lf  %8.2lf  %8.2lf  %8.2lf  %8.2lf  %8.2lf\n",
    "Random Reads:      %8.2lf  %8.2lf  %8.2lf  %8.2lf  %8.2lf  %8.2lf\n\n",
};
inline constexpr char stepSecondsFormat[] = "Total Time(secs.): %8.2lf  %8.2lf  %8.2lf  %8.2lf  %8.2lf  %8.2lf\n\n";

// The rates line takes its six fields ready-formatted, since any of them can be missing on its
// own: each is stepRateFormat, or diskMissingRateFormat with diskMissingRateText in the same
// width.
inline constexpr char stepRatesFormat[] = "Total KBytes/sec:  %s  %s  %s  %s  %s  %s\n";
inline constexpr char stepRateFormat[] = "%8.0lf";
inline constexpr char diskMissingRateFormat[] = "%8s";
inline constexpr char diskMissingRateText[] = "n/a";

// The heading's time stamp: "Sun Aug  7 09:05:03 1994" and a newline. The names are picked four
// characters apart from these lists, Sunday and January first.
inline constexpr char timestampFormat[] = "%.3s %.3s %2d %02d:%02d:%02d %04d\n";
inline constexpr char dayNames[] = "Sun Mon Tue Wed Thu Fri Sat ";
inline constexpr char monthNames[] = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec ";
