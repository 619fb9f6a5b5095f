// How far a machine wanders over time, in a figure's clock ticks. Runs next to each other in one
// session share the machine's state of the moment, so their spread says little of how far the
// mean of a session lies from that of a session a minute later. Two measures of it:
//   batches  the runs of one session in time order, cut into consecutive batches: the spread of
//            the batches' means holds the drift within the session and the runs' correlation;
//   history  earlier sessions of the same figure, each one mean: the spread of those means, less
//            what their own runs' spread puts into them, is the spread between sessions.
#pragma once

#include <optional>
#include <vector>

// Batches a session of n runs is cut into: five, each of at least four runs; none below 20 runs.
inline constexpr std::size_t driftBatches = 5;
inline constexpr std::size_t driftLeastRuns = 20;

// The means of the time-ordered batches; empty with fewer than driftLeastRuns runs. The last
// batch takes the runs left over.
std::vector<double> batchMeans(const std::vector<double>& ticks);

// The variance of the session's mean as its batches show it (their means' variance over their
// count, with driftBatches - 1 degrees of freedom); none with too few runs.
std::optional<double> batchMeansVariance(const std::vector<double>& ticks);

// The variance of a session's mean about the machine's long-run mean, learnt from sessions of
// the same figure (each its runs' ticks): the variance of their means less the average of what
// their runs' own spread gives a mean, never below 0; with sessions - 1 degrees of freedom.
struct SessionSpread {
    double variance = 0.0;
    double degreesOfFreedom = 0.0;
};

// As a share of the figure: the variance over the square of the sessions' mean, so that
// a machine that runs some percent slower in one session than in another is one number for a
// span of 4 ticks and of 40. None where the sessions' mean is not above 0.
//
// Taken at an upper limit, not at its estimate: ten sessions' means tell their variance only to
// within a factor of two either way, and the estimate less the runs' share is often 0 where the
// runs spread widely (1 MB), while real sessions on a shared machine move by a load that comes
// and goes. So the means' variance is taken at the upper end of its 75 % interval (chi-square
// with sessions - 1 degrees of freedom, 1.5 times the estimate at ten sessions) before the runs'
// share is taken off. Real A/A pairs with a history of ten exited 1 in 5 to 6 % with the estimate.
// None with fewer than two sessions of two runs or more.
std::optional<SessionSpread> relativeSessionSpreadOf(const std::vector<std::vector<double>>& sessions);

// The drift between sessions taken where no history tells it: the standard deviation of a
// session's mean about the machine's, as a share of the figure. The largest measured on the
// development machine shared with other builds (docs/measurement.md, "Separate sessions"): 14.8 %
// for orvane's whole run at 10 MB and 9.1 % at 1 MB in an audit at a high load; 4.5 to 6 % on a
// day of load average 4 to 5. Taken as known (no degrees of freedom of its own), it is the one
// number a user without history must trust, and the output names it ("assumed: 15 %"). Smaller
// would let the busy machine's drift through as slowdowns; larger would hide a doubling.
inline constexpr double assumedDriftShare = 0.15;
