// Comparing two sets of runs figure by figure: every run in a set is one repetition; a figure is
// matched by its key (program, build where a set holds several of one program, file size,
// figure name, record size and unit), and never mixed with another.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "results/analysis/estimators.h"
#include "results/analysis/figure_key.h"
#include "results/analysis/tick_recovery.h"
#include "results/report/report.h"

struct CompareRule {
    double alpha = 0.05;         // the chance that any unchanged figure is called changed (Holm)
    double thresholdPercent = 5;  // and at least this size
    std::size_t minimumRuns = 5;  // on each side, for any verdict
    // BASE and NEW were measured in separate sessions, not interleaved in one: the difference of
    // their means then holds how far the machine moved between the sessions too.
    bool separateSessions = false;
};

// Where the spread between sessions came from: none within one session; else earlier sessions
// (--history), or, where those do not tell, the stated default (assumedDriftShare).
enum class DriftSource { None, History, Assumed };

// ZeroReading: a side read its span as nothing (a run that printed 0 or n/a, or 0 ticks in every
// run), so no change can be stated as a ratio over it; shown as "below clock resolution". Not a
// regime's "below resolution" (regime.h), which is any span under 3 ticks.
// NotJudged: a figure with no span (veskar's calibration count, a figure a hand-written document
// names) between separate sessions: only its printed values are known, and no test of them holds
// a drift between the sessions, so it gets no verdict rather than a false one.
enum class Verdict { Faster, Slower, Same, TooFewRuns, ZeroReading, NotJudged };

// What the verdict rests on: the difference of the mean tick counts where every run's span is
// recovered in whole ticks (tick_recovery.h) and both sides estimate it; the bounds' test where a
// side only bounds it (a single pass, veskar's tests after its calibration, runs that all read one
// tick): new's least against base's most for slower, and the other way for faster; else, within
// one session, the Mann-Whitney U test of the printed values, exact for few runs.
enum class CompareTest { None, DifferenceOfMeans, Bounds, ExactU, NormalU };

// One side's estimate of a figure in its own unit with its 95 % interval: the mean of the tick
// counts where the ticks are recovered, the bound of a single orvane pass where they are not.
struct SideEstimate {
    double estimate = 0.0;
    double ciLow = 0.0;
    double ciHigh = 0.0;  // may be infinite: a rate over a span interval that reaches 0
    double ticksPerRun = 0.0;
    bool bound = false;  // limits only, as run shows this side: no estimate
};

struct FigureComparison {
    FigureKey key;
    std::size_t baseRuns = 0;
    std::size_t newRuns = 0;
    std::optional<double> baseMedian;     // of the printed values; none when every value is "n/a"
    std::optional<double> newMedian;
    // How baseEstimate and newEstimate were made, where they were: Bound where either side is one
    // (each side's own estimator is its SideEstimate's bound, judged from its own runs, as run does).
    std::optional<Estimator> estimator;
    std::optional<SideEstimate> baseEstimate;
    std::optional<SideEstimate> newEstimate;
    // New against base in percent: of the mean estimates where the difference of means is the
    // test, of the medians otherwise; none where a side is 0 or none (ZeroReading).
    std::optional<double> changePercent;
    std::optional<double> changeLowPercent;   // its interval at 1 - judgedAlpha, with the difference of means only
    std::optional<double> changeHighPercent;
    std::optional<double> p;              // only where a test was made
    // The level its test was judged at: alpha spread over the family by Holm's steps, so that
    // alpha bounds the chance of any false verdict among all figures judged.
    std::optional<double> judgedAlpha;
    // What a "same" bounds: the farther end of the change's interval (and at least the threshold),
    // so that a true change beyond it is called "same" no more often than the interval misses,
    // judgedAlpha at most. Where an interval was made only.
    std::optional<double> detectablePercent;
    DriftSource drift = DriftSource::None;  // what its interval holds of the spread between sessions
    // That drift: the standard deviation of a session's mean, in percent of the figure, and the
    // earlier sessions it was learnt from (0 where assumed).
    std::optional<double> driftPercent;
    std::size_t driftSessions = 0;
    // The sessions base's level stands on where it was compared by its mean: 1 for BASE alone;
    // with a history of BASE's build, BASE and those sessions, whose mean is base's level, and the
    // change is new against it (the base column still shows BASE's own estimate, as run does).
    std::size_t baselineSessions = 0;
    CompareTest test = CompareTest::None;
    Verdict verdict = Verdict::Same;
    int decimals = 0;  // the most any of its values was printed with
};

struct Comparison {
    std::vector<FigureComparison> figures;  // in the order the base shows them
    std::vector<FigureKey> onlyInBase;
    std::vector<FigureKey> onlyInNew;
    std::string baseBuild;  // the build the user chose of each side, where one was
    std::string newBuild;
    std::size_t familySize = 0;  // the spans judged together (a seconds figure and its rate are one)
    // How the family was judged: "holm" within one session, "common_drift" between separate
    // sessions (family_error.h); either way alpha bounds the chance of any false verdict.
    std::string familyMethod;
    double familyAlpha = 0.0;
    std::vector<std::string> historyNotes;  // what was done with the history (history_sessions.h)
    std::size_t historySessions = 0;        // the earlier sessions used
};

// One number of each run, which a run may lack: the number and a bit, where an optional would
// take twice the number's bytes.
template <typename Number>
struct RunColumn {
    std::vector<Number> numbers;
    std::vector<bool> present;
    void push_back(const std::optional<Number>& number)
    {
        numbers.push_back(number.value_or(Number{}));
        present.push_back(number.has_value());
    }
    std::size_t size() const { return numbers.size(); }
    std::optional<Number> operator[](std::size_t at) const
    {
        return present[at] ? std::optional<Number>(numbers[at]) : std::nullopt;
    }
};

// One figure's runs on one side, in the order they were read: only the numbers its tests need of
// each run, so that a side of a million runs costs a few numbers per run and figure, not the
// runs' texts.
struct FigureRuns {
    RunColumn<double> values;     // as printed; none for "n/a"
    RunColumn<SpanTicks> spans;   // each run's span, where the figure's kind has one; else empty
    RunColumn<double> works;      // what a recoverable rate divides, likewise
    int decimals = 0;                              // the most any of its values was printed with
    const FigureKind* kind = nullptr;              // the catalogue's; none for a figure it does not know
};

// Where a set of runs came from: a file, or a store's record of one.
struct SessionOrigin {
    std::string path;              // as named, for notes
    unsigned long long device = 0;  // the file's device and inode, where known
    unsigned long long inode = 0;
    bool identified = false;
    std::string contentHash;       // of its bytes, as hex; empty where unknown
};

// One side of a comparison, gathered a run at a time as it is read. Keys hold the build; the
// comparison leaves it out for a program the side holds one build of.
struct CompareSide {
    SessionOrigin origin;         // where its runs came from, where a file (history_sessions.h)
    std::vector<FigureKey> keys;  // in the order the runs first show them
    std::vector<FigureRuns> figures;  // of each key
    std::map<FigureKey, std::size_t> indexOf;
    std::map<std::string, std::set<std::string>> buildsOf;  // of each program
    std::size_t runCount = 0;
};

void addRun(CompareSide& side, const Report& run);

// Whether a side keys a program's figures by build: where it holds several builds of the
// program, so that each is matched build to build and never pooled.
bool keyedByBuild(const CompareSide& side, const std::string& program);

// An earlier session (--history): where it came from, what it ran, and each figure's spans in
// ticks (whole where the report fixes them, else limits), once per run that holds it, in time
// order, keyed without the build (a session is matched to either side's figure whatever its
// build). A store of sessions hands in the same records.

struct HistorySession {
    SessionOrigin origin;
    std::set<std::string> programs;          // every program its runs ran
    std::set<std::string> builds;            // "program build" of each run
    std::set<std::string> fileSizes;         // "program MB" of each orvane run
    std::map<FigureKey, RunColumn<SpanTicks>> spansOf;
};

void addRun(HistorySession& session, const Report& run);

// A side that holds runs of several builds of one program (a results file of
// `run --builds orvane,orvane-v3`) keys that program's figures by build, so its builds are
// matched build to build and never pooled; a side of one build per program leaves the build out
// of the key, so it matches a log, or a single build picked from another results file.
// `history` holds earlier sessions of the same figures, from which the spread between sessions
// is learnt where rule.separateSessions.
Comparison compareSides(const CompareSide& base, const CompareSide& fresh, const CompareRule& rule,
                        const std::vector<HistorySession>& history = {});

// Whether a row is a weighted total (weighted_total.h), which compare adds between separate
// sessions and judges before the figures.
bool isWeightedTotal(const FigureKey& key);

// The drift source's name in compare's JSON: "history", "assumed"; empty for none.
const char* driftSourceName(DriftSource source);

// Whether new differs from base by at least thresholdPercent of base, as the printed decimals
// say: both are medians of numbers printed with at most `decimals` decimals, so their exact
// values are multiples of half the last printed unit, and a difference that falls short of the
// threshold by less than a millionth of that unit is the rounding of binary fractions, not a
// shortfall (0.20 to 0.21 is exactly 5 %).
bool reachesThreshold(double base, double fresh, double thresholdPercent, int decimals);

const char* verdictName(Verdict verdict);
// "difference_of_means", "bounds", "exact_u", "normal_u"; empty for none: the names compare's JSON uses.
const char* compareTestName(CompareTest test);
