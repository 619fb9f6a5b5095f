// Which whole clock ticks a report lets us recover, figure by figure. Both programs count whole
// milliseconds; what reaches the report depends on how each figure is printed:
//   orvane  a record size's four passes and all 24 passes: exactly, from their rates (credited KB
//           over seconds, printed to the KB/s, fine enough to tell every millisecond apart);
//           a single pass: only as printed, in hundredths of a second, so only limits;
//   veskar  every row prints whole milliseconds, but only the rows before the calibration start
//           at a random phase of the clock: the floating-point and memory tests, and so the
//           total, only bound their spans, as does the elapsed time, which ends after them
//           (ClockPhase in figure_catalogue.h).
// A rate measures the span of the seconds figure it is computed from.
#pragma once

#include <optional>

#include "results/report/figure_catalogue.h"
#include "results/report/report.h"

// The seconds of one clock tick of both programs.
inline constexpr double secondsPerTick = 0.001;

// One run's reading of a span, in ticks: the count itself where the report fixes it (low ==
// high), else the limits the report leaves it within.
struct SpanTicks {
    double low = 0.0;
    double high = 0.0;
    bool whole() const { return low == high; }
};

// Whether the report fixes the span of a figure of this kind in whole ticks.
bool ticksRecoverable(const FigureKind& kind);

// The span of the figure of this kind in report; none where the figure has no span (veskar's
// calibration count) or the report lacks it or its figures do not fit together.
std::optional<SpanTicks> spanTicksOf(const Report& report, const FigureKind& kind);

// What a rate figure divides by its span's seconds (KB credited, operations, bytes); none for a
// seconds figure and where the report does not tell (a veskar rate printed n/a).
std::optional<double> rateWorkOf(const Report& report, const FigureKind& kind);
