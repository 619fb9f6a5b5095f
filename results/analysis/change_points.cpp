// Change points by binary segmentation with a max-type test whose level is known without any
// permutation, and the newest sessions against the segment before them. The method, its numbers
// and the simulation that proves them are in docs/measurement.md ("Across days").
//
// Every session with an estimate is one observation in logarithms, so a step is a ratio whatever
// the figure's size and a rate's step is its seconds' turned round:
//   y_i = ln(estimate),  v_i = its own variance, from its 95 % interval in logarithms, drawn
//   towards what the series' sessions typically give (steadiedVariances).
// A session's mean also lies off the machine's by a drift of its own, tau^2, the same for every
// session of a steady stretch; so a session weighs w_i = 1 / (scale (v_i + tau^2)). tau^2 and the
// scale are learnt from the series by the successive differences (the von Neumann estimator,
// less what the sessions' own intervals put into them; the long-run variance where back-to-back
// sessions are correlated): a step adds to one difference only, so the drift learnt is that of
// the steady stretches, and with it a change is tested against the drift, not inside it.
//
// The test of one stretch: for every split k (each side at least leastSegment sessions) the
// weighted difference of the two sides' means over its standard error, Z_k. With no change the
// Z_k are a standardised Brownian bridge in the time of the cumulative weights, so the chance
// that the largest |Z_k| reaches b is bounded by the expected upcrossings of b (Worsley's
// improved Bonferroni bound): the first split's tail plus, for each pair of neighbouring splits
// of correlation rho, P(Z_k <= b < Z_k+1), one integral each. The drift is estimated, so the
// largest |Z| is a t of the drift's degrees of freedom, turned into the normal deviate of the
// same tail before the bound is taken. The same series always gives the same p.
//
// Family: the first test of every series is one p; Holm's levels over all the series tested
// (those with at least two stretches' worth of estimates) hold the chance that any unchanged
// series shows a change within alpha. A series that passes is segmented further at its own
// level, each split standing only without its sides' wildest sessions too; each change is then
// placed again within its neighbours' stretches.
#include "results/analysis/change_points.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "results/analysis/distributions.h"
#include "results/analysis/family_error.h"

namespace {

struct Observation {
    std::size_t at = 0;  // in the series' points
    double y = 0.0;      // ln(estimate)
    double v = 0.0;      // its own variance in logarithms
};

// The least variance a session may claim: a hundredth of a percent. A session whose interval has
// no width (every run alike) would otherwise outweigh every other where the drift is near 0.
constexpr double leastVariance = 1e-8;

// The session's observation, or none where it holds only a bound or nothing usable: no estimate,
// a non-positive or non-finite one, or an interval with neither end on either side of it.
std::optional<Observation> observationOf(const SessionPoint& point, std::size_t at)
{
    if (!point.estimate || !std::isfinite(*point.estimate) || !(*point.estimate > 0))
        return std::nullopt;
    const double estimate = *point.estimate;
    const double y = std::log(estimate);
    double lowSide = NAN;
    double highSide = NAN;
    if (point.low > 0 && point.low < estimate && std::isfinite(point.low))
        lowSide = (y - std::log(point.low)) / normalQuantile975;
    if (std::isfinite(point.high) && point.high > estimate)
        highSide = (std::log(point.high) - y) / normalQuantile975;
    double se = NAN;
    if (std::isfinite(lowSide) && std::isfinite(highSide))
        se = (lowSide + highSide) / 2;
    else if (std::isfinite(lowSide))
        se = lowSide;
    else if (std::isfinite(highSide))
        se = highSide;
    else if (point.low == estimate && point.high == estimate)
        se = 0;  // runs that agree to the tick: the interval of no width the session gives
    if (!std::isfinite(se))
        return std::nullopt;
    return Observation{at, y, std::max(se * se, leastVariance)};
}

// A session's interval rests on few degrees of freedom: its runs' spread, widened to what five
// batches of them show (4 degrees). Taken at its word, a session whose interval happened to come
// out narrow outweighs its neighbours, and an unchanged series then shows a change in 10 to 17 %
// of histories. So each variance is drawn towards what the series' sessions typically give for
// as many runs (the median of variance times runs, over the runs), worth priorDegrees, as the
// variances of many small samples are pooled: a session of many more runs, or a noisier one,
// still weighs as it should, by half or more.
constexpr double ownDegrees = 4;
constexpr double priorDegrees = 8;

void steadiedVariances(std::vector<Observation>& sessions, const Series& series)
{
    if (sessions.size() < 2)
        return;
    const auto runsOf = [&](const Observation& session) {
        return static_cast<double>(std::max<std::size_t>(series.points[session.at].runs, 1));
    };
    std::vector<double> perRun;
    for (const Observation& session : sessions)
        perRun.push_back(session.v * runsOf(session));
    std::nth_element(perRun.begin(), perRun.begin() + static_cast<std::ptrdiff_t>(perRun.size() / 2), perRun.end());
    const double typical = perRun[perRun.size() / 2];
    for (Observation& session : sessions)
        session.v = std::max(
            (ownDegrees * session.v + priorDegrees * typical / runsOf(session)) / (ownDegrees + priorDegrees),
            leastVariance);
}

// The drift between sessions, from successive differences: E[(y_i+1 - y_i)^2] = v_i + v_i+1 +
// 2 tau^2 where the level does not move. Its degrees of freedom are those of the von Neumann
// ratio's variance, 2 (n - 1)^2 / (3 n - 4).
struct Drift {
    double variance = 0.0;
    double scale = 1.0;  // what the weights' variances are multiplied by (below)
    double degreesOfFreedom = 1.0;

    double of(const Observation& session) const { return scale * (session.v + variance); }
};

// The sessions' own intervals come from few batches of their runs, so some are far too narrow or
// wide, and the drift alone cannot mend that: a weight taken at its word makes the split's Z
// spread wider than a standard normal (an unchanged series showed a change in 8 to 10 % of
// histories). So the successive differences, each over the variance the weights claim for it,
// also give a scale for all of them: near 1 where the intervals are right.
// Sessions one after another share the machine's state of the hour: on the development machine
// the means of back-to-back sessions of orvane's total were correlated by 0.3 to 0.5 from one to
// the next, so a stretch's mean varies more than independent sessions' would, and the level
// wandering by a few percent looked like a change. The long-run variance holds that: from the
// differences at lags 1 to wanderLags (half the squared difference at lag h is the variance less
// the covariance at h), by Bartlett's weights. The largest twentieth of the squared differences
// is left out, so that a step, which only wanderLags of them cross, moves it little. Where it is larger than the scale
// of the lag-1 differences it is taken, with the degrees of freedom of a Bartlett estimate.
constexpr std::size_t wanderLags = 4;
// The mean of a chi-square of one degree below its 95th percentile, 3.8415: P(chi-square of three
// below it) / 0.95.
constexpr double trimmedMeanOfChiSquareOne = 0.720874 / 0.95;

void wanderingScale(const std::vector<Observation>& sessions, Drift& drift)
{
    const std::size_t n = sessions.size();
    if (n < 8 * wanderLags)
        return;
    double scales[wanderLags + 1] = {};
    for (std::size_t lag = 1; lag <= wanderLags; ++lag) {
        std::vector<double> squares;
        for (std::size_t i = 0; i + lag < n; ++i) {
            const double d = sessions[i + lag].y - sessions[i].y;
            squares.push_back(d * d / (sessions[i].v + sessions[i + lag].v + 2 * drift.variance));
        }
        std::sort(squares.begin(), squares.end());
        const std::size_t kept = squares.size() - squares.size() / 20;
        double sum = 0.0;
        for (std::size_t i = 0; i < kept; ++i)
            sum += squares[i];
        scales[lag] = sum / static_cast<double>(kept) / trimmedMeanOfChiSquareOne;
    }
    double longRun = scales[wanderLags];
    for (std::size_t lag = 1; lag < wanderLags; ++lag)
        longRun += 2 * (1 - static_cast<double>(lag) / wanderLags) * (scales[wanderLags] - scales[lag]);
    // Bartlett's estimate of n sessions errs by sqrt(4 lags / 3 n) of itself (0.29 at 64 sessions),
    // and taken as it comes it exceeded the lag-1 scale in most unchanged histories, costing a
    // third of the power; so it is taken one of its errors low, and counts only where the
    // sessions are clearly correlated.
    longRun *= 1 - std::sqrt(4.0 * wanderLags / (3.0 * static_cast<double>(n)));
    if (longRun > drift.scale) {
        drift.scale = longRun;
        drift.degreesOfFreedom = std::min(drift.degreesOfFreedom, 1.5 * static_cast<double>(n) / wanderLags);
    }
}

Drift driftOfDifferences(const std::vector<Observation>& sessions)
{
    const std::size_t n = sessions.size();
    if (n < 3)
        return {0.0, 1.0, 1.0};
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double d = sessions[i + 1].y - sessions[i].y;
        sum += d * d - sessions[i].v - sessions[i + 1].v;
    }
    const double nn = static_cast<double>(n);
    Drift drift{std::max(0.0, sum / (2 * (nn - 1))), 1.0, std::max(1.0, 2 * (nn - 1) * (nn - 1) / (3 * nn - 4))};
    double scaled = 0.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double d = sessions[i + 1].y - sessions[i].y;
        scaled += d * d / (sessions[i].v + sessions[i + 1].v + 2 * drift.variance);
    }
    drift.scale = std::max(scaled / (nn - 1), 1e-6);
    wanderingScale(sessions, drift);
    return drift;
}

double normalTail(double z)
{
    return 0.5 * std::erfc(z / std::sqrt(2.0));
}

double normalDensity(double z)
{
    return std::exp(-0.5 * z * z) * 0.3989422804014327;  // 1 / sqrt(2 pi)
}

// The z of the upper tail q, for tiny q too (Newton's steps on the logarithm of the tail).
double normalDeviateOfTail(double q)
{
    if (!(q < 0.5))
        return 0.0;
    if (!(q > 0))
        return 40.0;
    double z = std::sqrt(-2 * std::log(q));
    for (int step = 0; step < 50; ++step) {
        const double tail = normalTail(z);
        if (!(tail > 0))
            break;
        const double next = z + (std::log(tail) - std::log(q)) * tail / normalDensity(z);
        if (std::fabs(next - z) < 1e-12) {
            z = next;
            break;
        }
        z = next;
    }
    return z;
}

// The 24-point Gauss-Legendre rule on [-1, 1], its nodes' positive halves and weights.
constexpr double legendreNodes[] = {0.0640568928626056, 0.1911188674736163, 0.3150426796961634,
                                    0.4337935076260451, 0.5454214713888396, 0.6480936519369755,
                                    0.7401241915785544, 0.8200019859739029, 0.8864155270044011,
                                    0.9382745520027328, 0.9747285559713095, 0.9951872199970214};
constexpr double legendreWeights[] = {0.1279381953467522, 0.1258374563468283, 0.1216704729278034,
                                      0.1155056680537256, 0.1074442701159656, 0.0976186521041139,
                                      0.0861901615319533, 0.0733464814110803, 0.0592985849154368,
                                      0.0442774388174198, 0.0285313886289337, 0.0123412297999872};

// P(X <= b < Y) for standard normals X, Y of correlation rho: the integral over u = b - x of
// phi(b - u) P(Y > b | x), where Y given x is normal about rho x with variance 1 - rho^2.
double upcrossing(double b, double rho)
{
    if (!(rho < 1 - 1e-15))
        return 0.0;
    const double spread = std::sqrt(1 - rho * rho);
    // Past eight of its own spreads the conditional tail has vanished, past b + 8 the density.
    const double reach = std::min(b + 8, 8 * spread / std::max(rho, 1e-9) + 1e-9);
    const double half = reach / 2;
    double sum = 0.0;
    for (std::size_t i = 0; i < std::size(legendreNodes); ++i)
        for (double sign : {-1.0, 1.0}) {
            const double u = half + sign * half * legendreNodes[i];
            sum += legendreWeights[i] * normalDensity(b - u) * normalTail((b * (1 - rho) + rho * u) / spread);
        }
    return sum * half;
}

struct Split {
    std::size_t k = 0;  // the first observation of the right side, in the stretch's own vector
    double z = 0.0;     // its standardised difference, right less left
    double p = 1.0;     // the chance of so large a largest |Z| in the stretch with no change
    std::vector<double> times;  // each split's share of the stretch's weight on its left
};

// The chance that the largest |Z| of a stretch reaches |z| with no change, by the expected
// upcrossings; worked out only where its first term leaves it below `enough` (above it no
// family level can reject, and the p is the first term's).
double largestSplitP(double z, const std::vector<double>& times, const Drift& drift, double enough)
{
    const double tTail = studentTwoSidedTail(std::fabs(z), drift.degreesOfFreedom) / 2;
    const double b = normalDeviateOfTail(tTail);
    double bound = normalTail(b);
    if (2 * bound < enough)
        for (std::size_t j = 0; j + 1 < times.size(); ++j) {
            const double s = times[j];
            const double t = times[j + 1];
            bound += upcrossing(b, std::sqrt(s * (1 - t) / (t * (1 - s))));
        }
    return std::min(1.0, 2 * bound);
}

// Each side of a split holds at least this many sessions with estimates: a change is a lasting
// step, and a single wild session is the newest check's to judge, not a change of level.
constexpr std::size_t leastSegment = 3;

// The best split of sessions [first, last), tested; none where the stretch is too short.
std::optional<Split> bestSplit(const std::vector<Observation>& sessions, std::size_t first, std::size_t last,
                               const Drift& drift, double enough)
{
    if (last - first < 2 * leastSegment)
        return std::nullopt;
    // The right side's sums from the right, not the total less the left: one session of far
    // greater weight would leave nothing of the others in the difference.
    std::vector<double> rightWeights(last - first + 1, 0.0);
    std::vector<double> rightSums(last - first + 1, 0.0);
    for (std::size_t i = last; i-- > first;) {
        const double w = 1 / drift.of(sessions[i]);
        rightWeights[i - first] = rightWeights[i - first + 1] + w;
        rightSums[i - first] = rightSums[i - first + 1] + w * sessions[i].y;
    }
    const double total = rightWeights[0];
    std::vector<double> times;  // the cumulative weight's share left of each split
    Split best;
    bool found = false;
    double left = 0.0;
    double leftY = 0.0;
    for (std::size_t i = first; i + leastSegment < last; ++i) {
        const double w = 1 / drift.of(sessions[i]);
        left += w;
        leftY += w * sessions[i].y;
        const std::size_t k = i + 1;
        if (k < first + leastSegment || k > last - leastSegment)
            continue;
        const double right = rightWeights[k - first];
        const double z = (rightSums[k - first] / right - leftY / left) / std::sqrt(1 / left + 1 / right);
        times.push_back(left / total);
        if (!found || std::fabs(z) > std::fabs(best.z)) {
            best.k = k;
            best.z = z;
            found = true;
        }
    }
    if (!found)
        return std::nullopt;
    best.times = times;
    best.p = largestSplitP(best.z, times, drift, enough);
    return best;
}

struct Level {
    double mean = 0.0;    // weighted, in logarithms
    double weight = 0.0;  // its variance's inverse
};

Level levelOf(const std::vector<Observation>& sessions, std::size_t first, std::size_t last, const Drift& drift)
{
    Level level;
    double sumY = 0.0;
    for (std::size_t i = first; i < last; ++i) {
        const double w = 1 / drift.of(sessions[i]);
        level.weight += w;
        sumY += w * sessions[i].y;
    }
    level.mean = level.weight > 0 ? sumY / level.weight : NAN;
    return level;
}

double percentOf(double logRatio)
{
    return 100 * std::expm1(logRatio);
}

// A lasting step moves every session after it, a wild session only itself: a split stands only
// while it still passes with the session farthest off its side's level left out of each side.
// Else one doubled session among the newest three would be a change of a third. It is a check
// of the split already found, at the family's alpha: at the split's own Holm level it cost a
// tenth of the power on a 10 % step seen five sessions after it.
bool standsWithoutItsWildest(const std::vector<Observation>& sessions, std::size_t first, const Split& split,
                             std::size_t last, const Drift& drift, double level)
{
    const auto sideWithout = [&](std::size_t from, std::size_t to) {
        double weight = 0.0;
        double sumY = 0.0;
        for (std::size_t i = from; i < to; ++i) {
            weight += 1 / drift.of(sessions[i]);
            sumY += sessions[i].y / drift.of(sessions[i]);
        }
        const double mean = sumY / weight;
        std::size_t wildest = from;
        for (std::size_t i = from; i < to; ++i)
            if (std::fabs(sessions[i].y - mean) / std::sqrt(drift.of(sessions[i])) >
                std::fabs(sessions[wildest].y - mean) / std::sqrt(drift.of(sessions[wildest])))
                wildest = i;
        const double w = 1 / drift.of(sessions[wildest]);
        return Level{(sumY - w * sessions[wildest].y) / (weight - w), weight - w};
    };
    const Level left = sideWithout(first, split.k);
    const Level right = sideWithout(split.k, last);
    const double z = (right.mean - left.mean) / std::sqrt(1 / left.weight + 1 / right.weight);
    return (z > 0) == (split.z > 0) && largestSplitP(z, split.times, drift, level) < level;
}

// The splits of a series that passed its family level: binary segmentation at that level, each
// found split then placed again between its neighbours.
std::vector<std::size_t> segmentation(const std::vector<Observation>& sessions, const Drift& drift, double level,
                                      double thresholdPercent, const Split& firstSplit, double wildLevel)
{
    std::vector<std::size_t> splits;
    const auto big = [&](std::size_t first, std::size_t k, std::size_t last) {
        const double step = levelOf(sessions, k, last, drift).mean - levelOf(sessions, first, k, drift).mean;
        return std::fabs(percentOf(step)) >= thresholdPercent;
    };
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    if (!big(0, firstSplit.k, sessions.size()) ||
        !standsWithoutItsWildest(sessions, 0, firstSplit, sessions.size(), drift, wildLevel))
        return {};
    splits.push_back(firstSplit.k);
    stretches.push_back({0, firstSplit.k});
    stretches.push_back({firstSplit.k, sessions.size()});
    while (!stretches.empty()) {
        const auto [first, last] = stretches.back();
        stretches.pop_back();
        const std::optional<Split> split = bestSplit(sessions, first, last, drift, level);
        if (!split || !(split->p < level) || !big(first, split->k, last) ||
            !standsWithoutItsWildest(sessions, first, *split, last, drift, wildLevel))
            continue;
        splits.push_back(split->k);
        stretches.push_back({first, split->k});
        stretches.push_back({split->k, last});
    }
    std::sort(splits.begin(), splits.end());
    // Binary segmentation places a split where the two sides of a whole stretch differ most,
    // which a second change nearby pulls aside; between its neighbours it falls where its own
    // step is.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t j = 0; j < splits.size(); ++j) {
            const std::size_t first = j == 0 ? 0 : splits[j - 1];
            const std::size_t last = j + 1 == splits.size() ? sessions.size() : splits[j + 1];
            if (const std::optional<Split> split = bestSplit(sessions, first, last, drift, 0.0))
                splits[j] = split->k;
        }
    return splits;
}

bool slowerBy(double logRatio, const Series& series)
{
    return series.higherIsBetter ? logRatio < 0 : logRatio > 0;
}

// What the newest check needs of one series before the family's levels are known.
struct NewestTest {
    bool judged = false;
    double logRatio = 0.0;  // the window over the segment, in logarithms
    double standardError = 0.0;
    double degreesOfFreedom = 1.0;
    bool byLimits = false;  // the window held only bounds: the nearer limit's ratio
};

NewestTest newestTest(const Series& series, const std::vector<Observation>& sessions, std::size_t segmentStart,
                      std::size_t window, SeriesCheck& check)
{
    NewestTest test;
    const std::size_t n = series.points.size();
    if (n == 0) {
        check.note = "no sessions";
        return test;
    }
    window = std::clamp<std::size_t>(window, 1, n);
    const std::size_t windowStart = n - window;
    std::vector<Observation> segment;
    std::vector<Observation> newest;
    for (const Observation& session : sessions) {
        if (session.at >= windowStart)
            newest.push_back(session);
        else if (session.at >= segmentStart)
            segment.push_back(session);
    }
    if (segment.size() < leastSegment) {
        check.note = segment.empty() && sessions.empty()
                         ? "only bounds: no level to judge the newest sessions against"
                         : "too few sessions with estimates before the newest (" + std::to_string(segment.size()) +
                               (segmentStart > 0 ? " since the change at session " + std::to_string(segmentStart + 1) : "") +
                               ", " + std::to_string(leastSegment) + " needed)";
        return test;
    }
    // The drift learnt from the segment by the method of moments: the spread of its sessions'
    // means less what their own intervals give, with sessions - 1 degrees of freedom.
    double meanY = 0.0;
    double meanV = 0.0;
    for (const Observation& session : segment) {
        meanY += session.y;
        meanV += session.v;
    }
    const double count = static_cast<double>(segment.size());
    meanY /= count;
    meanV /= count;
    double squares = 0.0;
    for (const Observation& session : segment)
        squares += (session.y - meanY) * (session.y - meanY);
    const double drift = std::max(0.0, squares / (count - 1) - meanV);
    check.driftPercent = 100 * std::sqrt(drift);
    check.driftSessions = segment.size();
    test.degreesOfFreedom = count - 1;
    const Drift segmentDrift{drift, 1.0, count - 1};
    const Level reference = levelOf(segment, 0, segment.size(), segmentDrift);
    if (!newest.empty()) {
        const Level fresh = levelOf(newest, 0, newest.size(), segmentDrift);
        test.judged = true;
        test.logRatio = fresh.mean - reference.mean;
        test.standardError = std::sqrt(1 / reference.weight + 1 / fresh.weight);
        return test;
    }
    // Only bounds in the window: each says its mean lies within its limits. It is off the level
    // only as far as its nearer limit is; a bound that holds the level is no evidence.
    // Of several bounds in the window, the one nearest the level speaks for them all: off only
    // when every one lies off on the same side.
    double nearest = NAN;
    for (std::size_t at = windowStart; at < n; ++at) {
        const SessionPoint& point = series.points[at];
        if (std::isnan(point.low) || std::isnan(point.high) || !(point.high >= point.low))
            continue;
        const double low = point.low > 0 ? std::log(point.low) - reference.mean : -INFINITY;
        const double high = point.high > 0 ? std::log(point.high) - reference.mean : -INFINITY;
        const double off = low > 0 ? low : high < 0 ? high : 0.0;
        if (std::isnan(nearest))
            nearest = off;
        else if ((off > 0) != (nearest > 0) || off == 0 || nearest == 0)
            nearest = 0.0;
        else if (std::fabs(off) < std::fabs(nearest))
            nearest = off;
    }
    if (std::isnan(nearest)) {
        check.note = "the newest sessions hold no estimate and no bound";
        return test;
    }
    test.judged = true;
    test.byLimits = true;
    test.logRatio = nearest;
    test.standardError = std::sqrt(1 / reference.weight + drift);
    check.note = "the newest sessions give only bounds: judged by the limit nearest the level";
    return test;
}

// The splits of every series (as indices into its observations), the family over every series
// long enough to test: each series' first test, Holm's levels over them, and the segmentation of
// those that pass at their level.
struct FamilySplits {
    std::vector<std::vector<std::size_t>> splits;
    std::vector<Drift> drifts;
};

FamilySplits familySplits(const std::vector<std::vector<Observation>>& observations, const CheckOptions& options)
{
    FamilySplits family;
    family.splits.resize(observations.size());
    family.drifts.resize(observations.size());
    std::vector<double> firstP;
    std::vector<std::size_t> tested;
    std::vector<Split> firstSplits;
    for (std::size_t s = 0; s < observations.size(); ++s) {
        family.drifts[s] = driftOfDifferences(observations[s]);
        if (const std::optional<Split> split =
                bestSplit(observations[s], 0, observations[s].size(), family.drifts[s], options.alpha)) {
            firstP.push_back(split->p);
            tested.push_back(s);
            firstSplits.push_back(*split);
        }
    }
    const std::vector<double> levels = holmLevels(firstP, options.alpha);
    for (std::size_t t = 0; t < tested.size(); ++t)
        if (firstP[t] < levels[t])
            family.splits[tested[t]] = segmentation(observations[tested[t]], family.drifts[tested[t]], levels[t],
                                                    options.thresholdPercent, firstSplits[t], options.alpha);
    return family;
}

}  // namespace

std::vector<SeriesCheck> checkSeries(const std::vector<Series>& series, const CheckOptions& options)
{
    const double alpha = options.alpha;
    std::vector<SeriesCheck> checks(series.size());
    std::vector<std::vector<Observation>> observations(series.size());
    for (std::size_t s = 0; s < series.size(); ++s) {
        for (std::size_t at = 0; at < series[s].points.size(); ++at)
            if (const std::optional<Observation> session = observationOf(series[s].points[at], at))
                observations[s].push_back(*session);
        steadiedVariances(observations[s], series[s]);
    }

    // The sessions before the window.
    std::vector<std::vector<Observation>> before(series.size());
    for (std::size_t s = 0; s < series.size(); ++s) {
        const std::size_t n = series[s].points.size();
        const std::size_t windowStart = n - std::clamp<std::size_t>(options.window, 1, std::max<std::size_t>(n, 1));
        for (const Observation& session : observations[s])
            if (session.at < windowStart)
                before[s].push_back(session);
    }

    // Change points over the whole series. The newest sessions are the newest check's to judge:
    // a change is listed once at least leastSegment sessions before the window lie at its new
    // level, so that one or two wild newest sessions cannot make one (with the newest two of
    // real sessions doubled, some figures listed a change a session or two early).
    const FamilySplits whole = familySplits(observations, options);
    for (std::size_t s = 0; s < series.size(); ++s) {
        const std::vector<Observation>& sessions = observations[s];
        std::vector<std::size_t> splits;
        for (std::size_t split : whole.splits[s])
            if (split + leastSegment <= before[s].size())
                splits.push_back(split);
        if (splits.empty())
            continue;
        const Drift& drift = whole.drifts[s];
        const double quantile = studentQuantile(0.975, drift.degreesOfFreedom);
        std::vector<Level> levels;
        for (std::size_t j = 0; j <= splits.size(); ++j)
            levels.push_back(levelOf(sessions, j == 0 ? 0 : splits[j - 1],
                                     j == splits.size() ? sessions.size() : splits[j], drift));
        for (std::size_t j = 0; j < splits.size(); ++j) {
            const Level& before = levels[j];
            const Level& after = levels[j + 1];
            const double step = after.mean - before.mean;
            const double error = std::sqrt(1 / before.weight + 1 / after.weight);
            LevelChange change;
            change.at = sessions[splits[j]].at;
            change.percent = percentOf(step);
            change.percentLow = percentOf(step - quantile * error);
            change.percentHigh = percentOf(step + quantile * error);
            change.slower = slowerBy(step, series[s]);
            // It holds while the newest segment still lies beyond the level before it, on its side.
            const Level& newest = levels.back();
            const double still = newest.mean - before.mean;
            const double stillError = std::sqrt(1 / before.weight + 1 / newest.weight);
            change.holds = j + 1 == splits.size() ||
                           ((still > 0) == (step > 0) && std::fabs(still) > quantile * stillError);
            checks[s].changes.push_back(change);
        }
    }

    // The segment the newest sessions are judged against: the last of the sessions before the
    // window, segmented without the window, so that a wild newest session cannot move the level
    // it is judged by.
    const FamilySplits earlier = familySplits(before, options);

    // The newest sessions, the family over every series judged.
    std::vector<NewestTest> newest(series.size());
    std::vector<double> newestP;
    std::vector<std::size_t> judged;
    for (std::size_t s = 0; s < series.size(); ++s) {
        const std::size_t segmentStart = earlier.splits[s].empty() ? 0 : before[s][earlier.splits[s].back()].at;
        newest[s] = newestTest(series[s], observations[s], segmentStart, options.window, checks[s]);
        if (!newest[s].judged)
            continue;
        const double t = newest[s].logRatio / newest[s].standardError;
        checks[s].p = std::isfinite(t) ? studentTwoSidedTail(std::fabs(t), newest[s].degreesOfFreedom)
                                       : (newest[s].logRatio == 0 ? 1.0 : 0.0);
        newestP.push_back(checks[s].p);
        judged.push_back(s);
    }
    const std::vector<double> newestLevels = holmLevels(newestP, alpha);
    for (std::size_t j = 0; j < judged.size(); ++j) {
        const std::size_t s = judged[j];
        SeriesCheck& check = checks[s];
        const NewestTest& test = newest[s];
        check.judgedAlpha = newestLevels[j];
        const double quantile = studentQuantile(1 - check.judgedAlpha / 2, test.degreesOfFreedom);
        check.newestPercent = percentOf(test.logRatio);
        check.newestLow = percentOf(test.logRatio - quantile * test.standardError);
        check.newestHigh = percentOf(test.logRatio + quantile * test.standardError);
        const bool changed = check.p < check.judgedAlpha && std::fabs(check.newestPercent) >= options.thresholdPercent;
        check.newest = !changed ? NewestVerdict::Same
                       : slowerBy(test.logRatio, series[s]) ? NewestVerdict::Slower
                                                           : NewestVerdict::Faster;
    }
    return checks;
}
