// A figure over repeated runs: its point estimate and 95 % interval, from the whole clock ticks
// each run's report shows (tick_recovery.h). One estimand for every span the reports fix, however
// long: its mean length.
//   mean_ticks  the mean of the tick counts, which is the span's mean length exactly (a span
//               starts at a random phase of the clock), with a t interval whose standard error is
//               kept above what quantisation alone gives and above what the runs' time-ordered
//               batches show, so that a machine drifting over the session is held too;
//   bound       spans the report does not let us count in ticks: only limits, never a figure.
// (median remains a name only, for documents written when long spans were estimated by it.)
// Beside the interval, a tail check: where the readings are too skewed for a t interval of so
// few runs to hold (Cochran's rule), the estimate says so, and --precision does not count it as
// reached.
// Everything here works in ticks; inFigureUnit() turns an estimate into the figure's own unit.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "results/analysis/tick_recovery.h"
#include "results/report/figure_catalogue.h"

enum class Estimator { Median, MeanTicks, Bound };

// "median", "mean_ticks", "bound": the names the results document uses.
std::string_view estimatorName(Estimator estimator);

struct Estimate {
    double estimate = 0.0;  // a bound's is the median of what the runs printed, only for show
    double ciLow = 0.0;     // 95 %; for a bound, the limits the mean span lies within
    double ciHigh = 0.0;    // may be infinite: a rate over an interval of spans reaching 0 s
    Estimator estimator = Estimator::MeanTicks;
    double ticksPerRun = 0.0;  // the span's typical length in clock ticks (a bound's: as printed)
    bool heavyTail = false;    // the tail check failed: the interval may hold less than 95 %
    bool farOut = false;       // some reading lies three interquartile ranges beyond a quartile
    bool equalReadings = false;  // a bound because every run read the same tick (the phase check)
    // The runs the estimate stands on: for a rate, every run whose span the report fixes, those
    // that printed n/a (a span of 0 ms) too, so its n is never fewer than the runs it counts.
    std::size_t runs = 0;
};

// The estimator the readings call for.
Estimator estimatorFor(const std::vector<SpanTicks>& runs);

// One rule for what is a bound, in run, compare, plot and fleet: estimateTicks() over a figure's
// own runs decides it (limits only where a run's report does not fix its span in ticks, or where
// every run read the same tick), and a document records it as the estimator's name. Whether an
// estimate, or a document's estimator name, is a bound: no figure between its limits is claimed
// ("median", in documents written before the one estimand, was an estimate).
bool isBound(const Estimate& estimate);
bool namesABound(std::string_view estimatorName);

// Each in ticks; every sample must hold at least one run.
// By estimatorFor, but for the phase check: runs that all read the same tick are a bound, n - 1
// to n + 1, never an exact value, since a span that starts at one phase every time reads so too.
Estimate estimateTicks(const std::vector<SpanTicks>& runs);
bool allReadingsEqual(const std::vector<SpanTicks>& runs);
Estimate medianOfTicks(const std::vector<double>& ticks);
Estimate meanOfTicks(const std::vector<double>& ticks);
// The mean of ticks in time order, its interval widened to what the batches of the runs show
// where that is wider (session_drift.h), and the tail check made: what run, plot and compare use.
Estimate meanOfTicksOverSession(const std::vector<double>& ticks);

// Cochran's rule for a t interval of a mean: it holds its level once the runs number at least
// 25 times the square of the readings' skewness, here the least skewness the readings are sure of
// (theirs less two standard errors), so that chance skew in few runs is no tail. Readings of two neighbouring ticks only are the
// clock's steps, which the quantisation floor already holds, and are never a tail.
bool heavyTailed(const std::vector<double>& ticks);
// The readings' skewness (third central moment over the second's 1.5th power); 0 for readings of
// two neighbouring ticks, which are the clock's steps.
double readingSkewness(const std::vector<double>& ticks);
// Whether some reading lies more than three interquartile ranges (a tick at least) beyond the
// nearer quartile: Tukey's far out, the sign of a second mode or a tail.
bool farOutReadings(const std::vector<double>& ticks);
Estimate boundOfTicks(const std::vector<SpanTicks>& runs);

// The standard error of a mean of tick counts for tests between two sets of runs: the sample's,
// but never below the least a whole-numbered quantity shows at the mean's fraction of a tick,
// that fraction first drawn towards a half as a proportion's is by adding z^2 / 2 readings on
// each side of the tick (Agresti and Coull), since here the mean is the sample's own.
double quantisedStandardError(const std::vector<double>& ticks);

// The estimate in the figure's unit: seconds for a seconds figure, work / seconds for a rate
// (work as rateWorkOf gives it); a rate's interval is the span's turned round.
Estimate inFigureUnit(const Estimate& ticks, const FigureKind& kind, double work);

// One figure over runs of one program and file size: none where no run has it, or where a rate
// has no known work (every run printed n/a).
std::optional<Estimate> estimateFigure(const std::vector<Report>& runs, const FigureKind& kind);
