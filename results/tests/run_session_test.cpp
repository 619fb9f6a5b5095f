// The run loop with a fake system: children that report, fail or are interrupted on cue, a clock
// that advances as the fake children say, and the two output streams captured. What is checked
// is what a user would see: the order of the runs, the results file, the messages and the
// outcome.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <regex>

#include <nlohmann/json.hpp>

#include "results/run/precision.h"
#include "results/run/requested_rounds.h"
#include "results/run/results_file.h"
#include "results/run/session.h"
#include "results/tests/report_samples.h"
#include "testing/test_directory.h"

namespace {

using nlohmann::json;

// One child as the fake runs it: what it printed and how it ended, how long it took, and a
// signal that arrives while it runs (0 for none).
struct FakeChild {
    // The order of these three members is part of the interface: the tests build rows such as
    // FakeChild{killed, 1.0, SIGINT} by position. A row that gives the ending alone gets a run of
    // 1 s with no signal.
    ChildEnding ending;
    double seconds = 1.0;
    int signalDuring = 0;
};

// Makes the ending of a child that ran to exit status 0 and printed the given text. The members
// not set here keep their defaults, so a test that needs a signal number or text on standard error
// sets it on the result or builds its own ending.
ChildEnding reported(const std::string& output)
{
    ChildEnding ending;
    ending.started = true;
    ending.exitStatus = 0;
    ending.standardOutput = output;
    ending.blockInputs = 0;
    ending.blockOutputs = 100;
    return ending;
}

// Starts from reported() and changes only the exit status, so the child still counts as started
// and its output is still there for the run loop to quote in the message.
ChildEnding failed(int status, const std::string& output)
{
    ChildEnding ending = reported(output);
    ending.exitStatus = status;
    return ending;
}

// Holds the state behind the callbacks that system() hands to runBenchmarks. Those callbacks
// capture this object's address, so it must stay in place and outlive the RunSystem made from it.
// What they record (started, tidied, diagnostics, output) is read by the tests after the run. A
// second runBenchmarks on the same object carries on with the same clock, signal and counts of
// starts.
struct FakeSystem {
    TestDirectory directory;
    // Built from directory.path, as fallbackFolders is below, so directory has to stay declared
    // before both: members are initialised in the order of their declaration.
    std::string drives = directory.path + "/drives";
    // The child each start gets, by build name and then by its count of starts so far; a build
    // without its own entry reports its program's sample.
    std::map<std::string, std::function<FakeChild(int start)>> children;
    // The run loop's order is checked against this list, and runChild also counts a build's
    // earlier starts in it, so clearing or editing it in the middle of a run would change which
    // child comes next.
    std::vector<std::string> started;  // build names in the order they ran
    std::vector<char> tidied;          // drive letters tidied after an interruption
    std::string diagnostics;
    std::string output;
    // Counts attempts to write, failed ones included, which is how a test can tell that the loop
    // gave up after the first failure instead of trying on.
    int diagnosticWrites = 0;
    bool diagnosticsClosed = false;
    bool outputFails = false;  // standard output is /dev/full
    bool terminal = false;
    // Moves only when a fake child ends, by that child's seconds, so durations in the tests are
    // exact. It starts at 100 and not at 0, so code that took the clock's reading for the time
    // elapsed would show it: the first bar would say 1:40 instead of 0:00.
    double now = 100.0;
    // Once set, by a test before the run or by a child's signalDuring, it stays set: nothing here
    // clears it, and from then on runChild starts no further child.
    int signal = 0;
    std::vector<std::string> fallbackFolders{directory.path};
    std::string hostName = "host";

    // The folder of drive d exists from the start. It makes drives the one entry of a fresh test
    // folder, which the tests that count the folder's entries rely on.
    FakeSystem() { std::filesystem::create_directories(drives + "/d"); }

    // Builds the callbacks over this object's state. Most of them read that state when they are
    // called, so a change to children, hostName or outputFails still takes effect afterwards. The
    // terminal flag and the fallback folders are copied here, so a test must set those two before
    // it calls system(). Tests may also replace single callbacks on the returned value.
    RunSystem system()
    {
        RunSystem system;
        // Finds a program for every name without looking at the disk. The last part of the path is
        // the build's name, which runChild below takes back out of it.
        system.findProgram = [this](const std::string& name) { return directory.path + "/bin/" + name; };
        // The memory is 1 << 33 bytes, that is 8 GiB. The scheduler is left unset, which the
        // results file must then show as null.
        system.machineFacts = [this] {
            MachineFacts facts;
            facts.hostName = hostName;
            facts.availableMemoryBytes = 1LL << 33;
            return facts;
        };
        // Fills in only the folder. Mount options and synchronous writes stay unset, so a test
        // that cares about them replaces this callback.
        system.driveFacts = [](const std::string& folder) {
            DriveFacts facts;
            facts.directory = folder;
            return facts;
        };
        system.driveDirectory = [this](char letter) { return drives + "/" + std::string(1, letter); };
        // The months count from 0, so 11 is December and the file names made from this time carry
        // 20261224-050607; the 4 is not part of that stamp. The time never moves, so two runs
        // always compete for the same name.
        system.localTime = [] { return LocalTime{2026, 11, 24, 4, 5, 6, 7}; };
        system.secondsNow = [this] { return now; };
        // The fake's core: picks the child for this start, moves the clock, raises the child's
        // signal and returns its ending. The arguments passed to the program are ignored.
        system.runChild = [this](const std::string& path, const std::vector<std::string>&) {
            const std::string build = std::filesystem::path(path).filename().string();
            // A start after the signal gives an ending with a start error and leaves started
            // untouched, so the list holds only children that really ran.
            if (signal != 0) {
                ChildEnding none;
                none.startError = "interrupted before it started";
                return none;
            }
            // Counted before the name is added, so a build's first start is 0. With three orvane
            // runs, start == 1 is therefore the second of them.
            const int start = static_cast<int>(std::count(started.begin(), started.end(), build));
            started.push_back(build);
            const auto found = children.find(build);
            // The default goes by prefix: rfind with position 0 matches only at the beginning, so
            // orvane-v3 reports a log block as orvane does, and any other name reports veskar's
            // system output.
            const FakeChild child = found != children.end()
                                        ? found->second(start)
                                        : FakeChild{reported(build.rfind("orvane", 0) == 0 ? sampleLogBlock()
                                                                                            : sampleSystemOutput())};
            // The clock moves before the ending is returned, so the loop, asking for the time
            // after the child, sees the child's whole duration.
            now += child.seconds;
            // Set while the child is still the current one: the loop learns of the signal only
            // after it has this child's ending, which may itself be a full report.
            if (child.signalDuring != 0)
                signal = child.signalDuring;
            return child.ending;
        };
        system.interruptionSignal = [this] { return signal; };
        system.tidyDrive = [this](char letter) { tidied.push_back(letter); };
        system.messages = commandMessages("run", [this](const std::string& text) {
            // Counted before the check for a closed stream, so the write that fails is counted
            // too.
            ++diagnosticWrites;
            if (diagnosticsClosed)
                return false;
            diagnostics += text;
            return true;
        });
        system.writeOutput = [this](const std::string& text) {
            if (outputFails) {
                // The message about a failed write gets its reason from errno, so ENOSPC is what
                // makes it end in "No space left on device". Nothing is added to output, as
                // nothing arrived.
                errno = ENOSPC;
                return false;
            }
            output += text;
            return true;
        };
        system.diagnosticsOnTerminal = terminal;
        system.fallbackFolders = fallbackFolders;
        return system;
    }
};

// The results go into the fake's own folder, so tests do not meet each other's files. Members not
// set here keep their defaults, among them those of the precision target.
RunRequest requestFor(const FakeSystem& fake, std::vector<std::string> builds, int repeat)
{
    RunRequest request;
    request.builds = std::move(builds);
    request.repeat = repeat;
    request.outputPath = fake.directory.path + "/results.json";
    return request;
}

// Parses without exceptions: text that is not JSON gives a discarded value whose is_object() is
// false, so a test can report it as a failed expectation instead of ending in a throw.
json resultsIn(const std::string& path)
{
    return json::parse(readWholeFile(path), nullptr, false);
}

TEST(RunSession, RunsEveryBuildInRoundsOfAlternatingDirection)
{
    FakeSystem fake;
    const RunRequest request = requestFor(fake, {"orvane", "veskar", "orvane-v3"}, 3);
    const RunOutcome outcome = runBenchmarks(request, fake.system());
    EXPECT_EQ(outcome.ending, RunEnding::AllReported);
    // Three rounds of three builds: the first goes forwards, the second backwards, the third
    // forwards again. Index 3 of the runs is thus the first run of round 2, which is why it is
    // orvane-v3 with repetition 2.
    const std::vector<std::string> order{"orvane", "veskar", "orvane-v3", "orvane-v3", "veskar", "orvane",
                                         "orvane", "veskar", "orvane-v3"};
    EXPECT_EQ(fake.started, order);
    const json document = resultsIn(request.outputPath);
    ASSERT_EQ(document["runs"].size(), 9u);
    EXPECT_EQ(document["runs"][3]["build"], "orvane-v3");
    EXPECT_EQ(document["runs"][3]["repetition"], 2);
    EXPECT_EQ(document["runs"][3]["source"], "orvane-v3");
    // Exact equality is fine here: the fake clock goes from whole second to whole second, and
    // those are exact in a double.
    EXPECT_EQ(document["runs"][3]["wall_seconds"], 1.0);
    EXPECT_NE(fake.output.find("results: " + request.outputPath), std::string::npos) << fake.output;
}

TEST(RunSession, AStoppingRuleDecidesOnEveryFurtherRound)
{
    FakeSystem fake;
    const RunRequest request = requestFor(fake, {"orvane", "veskar"}, 5);
    std::vector<int> asked;
    int askedAtEnd = 0;
    // Stands in for the factory of stopping rules that runBenchmarks takes as its third argument.
    // The rule's functions hold references to asked and askedAtEnd, which live in the test and so
    // outlast the call.
    const auto fakeRule = [&](const RunRequest&, const std::vector<PlannedBuild>&) {
        StoppingRule rule;
        rule.afterRound = [&](const std::vector<RunAttempt>& attempts, int roundsDone, double) {
            asked.push_back(roundsDone);
            // After round n the rule must be given all attempts so far, not just the last round's:
            // two builds make 2 attempts after round 1 and 4 after round 2.
            EXPECT_EQ(attempts.size(), static_cast<std::size_t>(2 * roundsDone));
            StopAnswer answer;
            // Stops at 2 although the request says 5 repeats, so the four starts expected below
            // can only come from the rule.
            answer.stop = roundsDone >= 2;
            return answer;
        };
        // Asked once the loop is over, with the number of rounds finished. Its answer gives Repeat
        // as the reason, so the run counts as an ordinary one.
        rule.atEnd = [&](const std::vector<RunAttempt>&, int roundsDone) {
            askedAtEnd = roundsDone;
            return StopAnswer{true, false, -1.0, StopReason::Repeat};
        };
        return rule;
    };
    EXPECT_EQ(runBenchmarks(request, fake.system(), fakeRule).ending, RunEnding::AllReported);
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
    EXPECT_EQ(askedAtEnd, 2);
    EXPECT_EQ(fake.started.size(), 4u);
}

// A request with a precision target and a time limit. The 5 repeats passed on do not limit such a
// run: the tests below expect 231 rounds and more from it.
RunRequest precisionRequestFor(const FakeSystem& fake, std::vector<std::string> builds, double percent, double maxSeconds)
{
    RunRequest request = requestFor(fake, std::move(builds), 5);
    request.precisionPercent = percent;
    request.maxSeconds = maxSeconds;
    return request;
}

// veskar whose tests take 39, 40 and 41 ms in turn: a spread the mean of few runs does not pin
// down to half a percent, and many runs do.
FakeChild spreadVeskar(int start)
{
    // The first start reads 39 ms, the second 40, the third 41, the fourth 39 again, so after any
    // multiple of three runs the mean is 40 ms.
    return FakeChild{reported(sampleSystemOutput(39.0 + start % 3))};
}

// True for entries that carry a real estimate. The check for the key has to come first: a count
// such as the calibration has no estimator at all, and operator[] on a const json may not be used
// for a missing key.
bool isRecoverableEntry(const json& entry)
{
    return entry.contains("estimator") && entry["estimator"] != "bound";
}

// Checks each line that ends in a line break, in bytes and not in displayed characters; text after
// the last line break is not looked at. A line of exactly 100 passes.
void expectLinesWithin100Columns(const std::string& text)
{
    // The loop's step moves start past the line break before it searches again; in the other order
    // the search would find the same break for ever.
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
        EXPECT_LE(end - start, 100u) << text.substr(start, end - start);
}

// The precision rule's cadence on a fake clock (each run 1 s) with a fake look at the figures:
// every round up to 40, then once per twentieth more rounds; a stop by the time allowed looks
// once more at what the runs made. A target within before the least rounds of a claim (228) is
// not claimed, and within with far-out readings it must still be within at twice the rounds.
TEST(RunPrecision, LooksAtTheRoundsOfItsCadenceAndConfirmsAtTwiceTheRounds)
{
    // The rounds looked at by both cases: each one up to 40, then steps of the round divided by 20
    // in whole numbers. 40 gives 2, so 42; 60 gives 3, so 63; 81 gives 4, so 85; 97 would give
    // 101.
    std::vector<int> every40;
    for (int round = 1; round <= 40; ++round)
        every40.push_back(round);
    const std::vector<int> after40{42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 63, 66, 69, 72, 75, 78, 81, 85, 89, 93, 97};
    struct CadenceCase {
        const char* name;
        double maxSeconds;
        bool withinFarOut;  // the fake look's answer from the least rounds of a claim on
        std::vector<int> tail;  // the rounds looked at after those of every40 and after40
        int rounds;
        bool reached;
    };
    // In the first row the next look after 97 would be at 101, but the time runs out at 100 rounds
    // of 1 s, so 100 is the extra look. In the second the figures are within from round 200, yet
    // 200, 210 and 220 lie below 228. Round 231 is the first that could claim, and far-out
    // readings put the claim off to twice that, 462, with no look between.
    const CadenceCase cases[] = {
        {"never within, stopped by 100 s", 100, false, {100}, 100, false},
        {"within with far-out readings from round 200", 100000, true,
         {101, 106, 111, 116, 121, 127, 133, 139, 145, 152, 159, 166, 174, 182, 191, 200, 210, 220, 231, 462}, 462, true},
    };
    for (const CadenceCase& row : cases) {
        SCOPED_TRACE(row.name);
        FakeSystem fake;
        fake.children["veskar"] = [](int) { return FakeChild{reported(sampleSystemOutput()), 1.0}; };
        const RunRequest request = precisionRequestFor(fake, {"veskar"}, 5, row.maxSeconds);
        std::vector<int> looked;
        // Uses the real precisionRule and replaces only the look at the figures, so what is tested
        // is when the rule looks and when it believes the answer, not the statistics.
        const auto fakeLook = [&](const RunRequest&, const std::vector<PlannedBuild>&) {
            return precisionRule(precisionTargetOf(request), [&](const std::vector<RunAttempt>& attempts) {
                // One build only, so the number of attempts is the number of rounds. With two
                // builds this would have to be halved.
                const int rounds = static_cast<int>(attempts.size());
                looked.push_back(rounds);
                // Starts at 200 and not at 228 on purpose: the rule is told "within" three times
                // before it may claim, and has to hold back by itself.
                const bool within = row.withinFarOut && rounds >= 200;
                return PrecisionJudgement{within ? 4.0 : 9.0, within, false, within};
            });
        };
        ASSERT_EQ(runBenchmarks(request, fake.system(), fakeLook).ending, RunEnding::AllReported);
        std::vector<int> expected = every40;
        expected.insert(expected.end(), after40.begin(), after40.end());
        expected.insert(expected.end(), row.tail.begin(), row.tail.end());
        EXPECT_EQ(looked, expected);
        EXPECT_EQ(fake.started.size(), static_cast<std::size_t>(row.rounds));
        // The flag must say whether the target was claimed and not merely that the run ended: both
        // rows end as AllReported.
        EXPECT_EQ(resultsIn(request.outputPath)["precision"]["reached"], row.reached);
    }
}

TEST(RunPrecision, StopsOnceEveryRecoverableFigureIsWithinTheTarget)
{
    FakeSystem fake;
    fake.children["veskar"] = spreadVeskar;
    // With runs of 1 s, a limit of 100000 s cannot be what ends this run, so the target is the
    // only thing that can.
    const RunRequest request = precisionRequestFor(fake, {"veskar"}, 0.5, 100000);
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    const json document = resultsIn(request.outputPath);
    const int rounds = static_cast<int>(fake.started.size());
    // Within long before: the claim waits for the first round looked at from the least rounds of
    // a claim on (228), which is 231.
    EXPECT_EQ(rounds, 231);
    // Compares the whole object, so a key added to or dropped from this part of the results file
    // fails here and has to be a deliberate change.
    EXPECT_EQ(document["precision"], json({{"target_percent", 0.5}, {"max_seconds", 100000.0}, {"rounds", rounds},
                                           {"reached", true}, {"stopped", "reached"}}));
    EXPECT_EQ(document["repeat"], rounds) << "the runs of each build";
    // Counted so that the loop cannot pass by finding nothing to judge, for instance if all
    // entries turned into bounds.
    int judged = 0;
    for (const json& entry : document["statistics"]) {
        if (!isRecoverableEntry(entry))
            continue;
        ++judged;
        // The precision is half the interval's width as a share of the estimate: 0.0398 to 0.0402
        // around 0.040 is 0.0002 of 0.040, which is 0.5 %, just within.
        const double halfWidth = (entry["ci_high"].get<double>() - entry["ci_low"].get<double>()) / 2;
        EXPECT_LE(halfWidth / entry["estimate"].get<double>() * 100, 0.5) << entry;
    }
    EXPECT_EQ(judged, 6) << "the three tests before the calibration, each in seconds and as a rate: the tests "
                            "after it start at a phase its tick fixes, the total holds them and the elapsed "
                            "time ends so";
    EXPECT_NE(fake.output.find("precision: every recoverable figure within 0.5 % (95 % interval) after " +
                               std::to_string(rounds) + " rounds, "),
              std::string::npos)
        << fake.output;
    expectLinesWithin100Columns(fake.output);
}

TEST(RunPrecision, ClaimsTheTargetNoSoonerThanItsLeastRounds)
{
    FakeSystem fake;
    // Readings that vary: runs that all read one tick are bounds, which no target reaches.
    fake.children["veskar"] = spreadVeskar;
    // A target of 100 % is met almost at once, which leaves the least number of rounds as the one
    // thing that holds the claim back.
    const RunRequest request = precisionRequestFor(fake, {"veskar"}, 100, 100000);
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    // Within at the first judgement (round 20): a slow run in fifty is missed by so few runs too
    // often, and the claim waits for the first round looked at from 228 on.
    EXPECT_EQ(fake.started.size(), 231u);
    EXPECT_EQ(resultsIn(request.outputPath)["precision"]["reached"], true);
}

// Stopped by the time allowed with every figure within but before the least rounds of a claim:
// no claim, and the note and the file say why.
TEST(RunPrecision, TheTimeAllowedBeforeTheLeastRoundsOfAClaimClaimsNothing)
{
    FakeSystem fake;
    fake.children["veskar"] = spreadVeskar;
    // 60 s allow 60 runs of 1 s: enough to be judged (20), too few for a claim (228).
    const RunRequest request = precisionRequestFor(fake, {"veskar"}, 100, 60);
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    EXPECT_EQ(fake.started.size(), 60u);
    const json precision = resultsIn(request.outputPath)["precision"];
    EXPECT_EQ(precision["reached"], false);
    EXPECT_EQ(precision["stopped"], "time");
    // The text starts with a line break so that the note must stand at the beginning of a line.
    // Where the lines break is part of what is checked.
    EXPECT_NE(fake.output.find("\nprecision: no claim of the target: the time allowed ended the run after 60 rounds, "
                               "1:00,\nbefore the 228 rounds a claim needs (fewer miss a slow run in fifty too often)\n"
                               "every recoverable figure within 100 % so far\n"),
              std::string::npos)
        << fake.output;
}

// Each row: the time allowed, how long each child takes, and the rounds run: no round starts that
// would end after the time allowed at the pace so far, and the first always runs.
struct TimeAllowedCase {
    const char* name;
    double maxSeconds;
    double childSeconds;
    int rounds;
};

TEST(RunPrecision, StartsNoRoundThatWouldEndAfterTheTimeAllowed)
{
    // A round is two children. In 9 s, four rounds take 8 s and a fifth would end at 10, too late.
    // In 10 s the fifth ends exactly at the limit and may run. With children of 5 s the first
    // round takes 10 s against 1 s allowed, and still runs.
    const TimeAllowedCase cases[] = {
        {"rounds of 2 s in 9 s", 9, 1, 4},
        {"rounds of 2 s in exactly 10 s", 10, 1, 5},
        {"one round longer than the time allowed", 1, 5, 1},
    };
    for (const TimeAllowedCase& row : cases) {
        SCOPED_TRACE(row.name);
        FakeSystem fake;
        fake.children["orvane"] = [&](int) { return FakeChild{reported(sampleLogBlock()), row.childSeconds}; };
        fake.children["veskar"] = [&](int) { return FakeChild{reported(sampleSystemOutput()), row.childSeconds}; };
        // A target of 0.1 % and so few rounds make sure that only the time allowed can end these
        // runs.
        const RunRequest request = precisionRequestFor(fake, {"orvane", "veskar"}, 0.1, row.maxSeconds);
        ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
        EXPECT_EQ(fake.started.size(), static_cast<std::size_t>(2 * row.rounds));
        const json document = resultsIn(request.outputPath);
        EXPECT_EQ(document["precision"]["rounds"], row.rounds);
        EXPECT_EQ(document["precision"]["reached"], false);
        // In a precision run the file's repeat is the number of rounds that were run, not the
        // number in the request, which is 5 for all three rows.
        EXPECT_EQ(document["repeat"], row.rounds);
    }
}

TEST(RunPrecision, FewerRoundsThanTheMinimumAreNotJudgedEvenWhenTheIntervalsAreNarrow)
{
    FakeSystem fake;
    // 9 s give 9 rounds of the default sample, all alike. Even with a target as loose as 100 % the
    // answer must be that there are too few rounds, and not that the target is reached.
    const RunRequest request = precisionRequestFor(fake, {"veskar"}, 100, 9);
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    EXPECT_EQ(fake.started.size(), 9u);
    EXPECT_EQ(resultsIn(request.outputPath)["precision"]["reached"], false);
    EXPECT_NE(fake.output.find("\nprecision: too few rounds to judge: 9 rounds, 0:09, where 20 are needed\n"),
              std::string::npos)
        << fake.output;
}

TEST(RunPrecision, ListsTheFiguresThatDidNotGetThereAndTheBounds)
{
    FakeSystem fake;
    fake.children["veskar"] = spreadVeskar;
    // Passes of 10, 11 and 12 ms in turn. Over 25 runs 10 ms comes nine times and the others eight
    // times each, so the mean pass is 274 / 25 = 10.96 ms.
    fake.children["orvane"] = [](int start) { return FakeChild{reported(sampleLogBlock(10.0 + start % 3))}; };
    const RunRequest request = precisionRequestFor(fake, {"orvane", "veskar"}, 0.5, 50);
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    const std::string& out = fake.output;
    const std::size_t note = out.find("\nprecision: ");
    ASSERT_NE(note, std::string::npos) << out;
    // Cuts the text at the note and skips the line break, so the ^ of the first pattern below
    // stands at "precision:". The later searches in this text cannot match anything printed before
    // the note.
    const std::string text = out.substr(note + 1);
    // 25 rounds of 2 s: the spread of both programs' spans is too wide for 0.5 % in so few.
    EXPECT_TRUE(std::regex_search(text, std::regex("^precision: no claim of the target: the time allowed ended the run "
                                                   "after 25 rounds, 0:50,\nbefore the 228 rounds a claim needs .*\n"
                                                   "[0-9]+ of 20 recoverable figures not within 0\\.5 % so far\n")))
        << text;
    EXPECT_NE(text.find("orvane\n  figure              size unit       estimate                 95 % interval  precision\n"),
              std::string::npos)
        << text;
    // Four passes of 10.96 ms on average make the 0.04384 s of this row. The interval is matched
    // by its form only, so a change to how it is worked out does not break the test.
    EXPECT_TRUE(std::regex_search(text, std::regex("\n  size_total           512 s +0\\.04384 +0\\.0[0-9]+\\.\\.0\\.0[0-9]+ +[0-9.]+ %\n")))
        << text;
    // The mean over 25 runs of 39, 40 and 41 ms in turn: nine of 39 and eight each of the others
    // make 999 / 25 = 39.96 ms, shown as 0.03996 s. The 40 ms would need a multiple of three runs.
    EXPECT_TRUE(std::regex_search(text, std::regex("\nveskar\n  figure .*\n  null_loop +s +0\\.03996 ")))
        << text;
    // The single passes, which no number of runs turns into an estimate.
    const std::size_t bounds = text.find("\nbounds, not estimates: ");
    ASSERT_NE(bounds, std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text.substr(bounds), std::regex("\norvane\n  figure +size unit +mean within\n"
                                                                  "  seq_write            512 s +0\\.0[0-9]+\\.\\.0\\.0[0-9]+\n")))
        << text;
    const std::size_t results = text.find("\nresults: ");
    ASSERT_NE(results, std::string::npos) << text;
    // Counts the line breaks from the one before the heading up to, but not including, the one
    // before "results:". The terms follow the order of the printout, so a row added to either
    // table changes exactly one of them. The casts are there because iterators take signed
    // offsets.
    EXPECT_EQ(std::count(text.begin() + static_cast<long>(bounds), text.begin() + static_cast<long>(results), '\n'),
              1 + 4 + 2 + 24 + 2 + 2 + 9 + 2 + 1)
        << "a blank line, the heading and its reasons, each build and its columns, the 24 passes, and "
           "veskar's floating-point test in seconds and as a rate, its three memory tests in seconds and "
           "both rates, its total and its elapsed time";
    EXPECT_NE(text.find("\n  orvane's single passes print only hundredths of a second\n  veskar's tests from the "
                        "floating-point one on start at a phase"),
              std::string::npos)
        << text;
    expectLinesWithin100Columns(out);
}

TEST(RunPrecision, ABuildThatNeverReportsEndsTheRunAfterTheMinimumOfRounds)
{
    // Only veskar ever gives figures here. Without a rule for builds that never report, the loop
    // would go on until the time allowed, since orvane's figures can never come within the target.
    FakeSystem fake;
    fake.children["orvane"] = [](int) { return FakeChild{failed(1, "ERROR OPENING TEST FILE...\n"), 0.1}; };
    const RunRequest request = precisionRequestFor(fake, {"orvane", "veskar"}, 0.1, 100000);
    EXPECT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::SomeFailed);
    // Both builds keep their turns in each round until the minimum is reached, so a build that
    // fails early still gets the same number of chances as the other.
    EXPECT_EQ(fake.started.size(), static_cast<std::size_t>(2 * precisionMinimumRounds));
    EXPECT_NE(fake.output.find("\norvane: no report, nothing estimated\n"), std::string::npos) << fake.output;
    EXPECT_EQ(resultsIn(request.outputPath)["precision"]["reached"], false);
}

TEST(RunPrecision, TheBarShowsTheLeastPreciseFigureAndPlainLinesCountTheRuns)
{
    // The same run twice, once with a bar that is redrawn and once with a line per run. The limit
    // of 3600 s shows as 1:00:00.
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        FakeSystem fake;
        fake.terminal = terminal;
        fake.children["veskar"] = spreadVeskar;
        ASSERT_EQ(runBenchmarks(precisionRequestFor(fake, {"veskar"}, 0.5, 3600), fake.system()).ending,
                  RunEnding::AllReported);
        const std::string& shown = fake.diagnostics;
        if (terminal) {
            // Before the first run there is no figure yet, so the bar gives the target alone. The
            // code ESC [ K clears the rest of the line; without it a shorter text would leave the
            // end of a longer one behind it.
            EXPECT_NE(shown.find("] 0 runs  veskar  0:00 of 1:00:00  target 0.5 %\x1b[K"), std::string::npos) << shown;
            // Looked for from the second run on, since one run alone has an interval without an
            // upper end and so no percentage to show.
            EXPECT_TRUE(std::regex_search(shown, std::regex("\\] 2 runs  veskar  0:02 of 1:00:00  worst [0-9.]+ %, target 0\\.5 %\x1b\\[K")))
                << shown;
            // The last bar names no build, as none is running, and ends with a line break so that
            // what follows starts on a line of its own.
            EXPECT_TRUE(std::regex_search(shown, std::regex("\\] [0-9]+ runs  [0-9:]+ of 1:00:00  worst 0\\.[0-5] %, target 0\\.5 %\x1b\\[K\n$")))
                << "the last bar shows the precision reached: " << shown;
            EXPECT_EQ(shown.find("finished in"), std::string::npos);
        } else {
            // rfind at position 0 makes this a check of the beginning of the stream. The lines
            // count 1, 2 without "of N", because a precision run does not know how many there will
            // be.
            EXPECT_EQ(shown.rfind("benchlog run: 1 veskar finished in 1.0 s\nbenchlog run: 2 veskar finished in 1.0 s\n", 0), 0u) << shown;
            EXPECT_EQ(shown.find("worst"), std::string::npos) << "the precision only on a terminal";
        }
    }
}

TEST(RunPrecision, AnInterruptionNamesNoPlannedCount)
{
    FakeSystem fake;
    ChildEnding killed;
    killed.started = true;
    killed.signalNumber = SIGINT;
    // Starts count from 0, so the fourth run is the one cut short and three complete runs are left
    // to judge.
    fake.children["veskar"] = [&](int start) { return start == 3 ? FakeChild{killed, 1.0, SIGINT} : spreadVeskar(start); };
    const RunRequest request = precisionRequestFor(fake, {"veskar"}, 0.5, 100000);
    EXPECT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::Interrupted);
    EXPECT_NE(fake.diagnostics.find("benchlog run: interrupted; 3 runs done, results in "), std::string::npos)
        << fake.diagnostics;
    EXPECT_NE(fake.output.find("\nprecision: "), std::string::npos) << "what was collected is judged too";
    EXPECT_EQ(resultsIn(request.outputPath)["precision"]["rounds"], 3) << "the round cut short is not counted";
}

// Each row: a statistics entry of a run of three rounds, and the estimate it must carry.
struct EstimateEntryCase {
    const char* build;
    const char* figure;
    int recordSize;  // 0 for none
    const char* unit;
    const char* estimator;  // "" for an entry without an estimate
    // For a bound this is a value that must lie between the two limits; a row without an estimator
    // does not use it.
    double estimate;
};

TEST(RunPrecision, EveryStatisticsEntryCarriesItsEstimateAndInterval)
{
    // The values follow from passes of 10 ms and tests of 40 ms. Four passes make a size_total of
    // 0.040 s. All 24 passes make 0.240 s, and 122880 KB in that time are 512000 KB/s. The total's
    // 0.2805 is the middle of 280 to 281 ms.
    const EstimateEntryCase cases[] = {
        // Every run of the fake reads the same ticks: the phase check makes even the spans from a
        // random phase bounds, a tick either way.
        {"veskar", "null_loop", 0, "s", "bound", 0.040},
        // The total holds the tests that start on the calibration's tick: 280 ms are 280 to 281.
        {"veskar", "total", 0, "s", "bound", 0.2805},
        {"orvane", "size_total", 512, "s", "bound", 0.040},
        {"orvane", "total_rate", 0, "KB/s", "bound", 122880.0 / 0.240},  // 2 MB, credited ten times per size
        {"orvane", "seq_write", 4096, "s", "bound", 0.010},
        {"veskar", "calibration", 0, "count", "", 0},
    };
    FakeSystem fake;
    fake.children["veskar"] = [](int) { return FakeChild{reported(sampleSystemOutput(40))}; };
    fake.children["orvane"] = [](int) { return FakeChild{reported(sampleLogBlock(10))}; };
    const RunRequest request = requestFor(fake, {"orvane", "veskar"}, 3);
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    const json document = resultsIn(request.outputPath);
    EXPECT_EQ(document["precision"], json(nullptr)) << "no --precision";
    for (const EstimateEntryCase& row : cases) {
        SCOPED_TRACE(std::string(row.build) + " " + row.figure + " " + row.unit);
        // Points into document, which is const and lives until the end of the test. The entry is
        // picked by build, figure, unit and record size together, since a figure can occur in more
        // than one unit and at several sizes.
        const json* found = nullptr;
        for (const json& entry : document["statistics"])
            if (entry["build"] == row.build && entry["figure"] == row.figure && entry["unit"] == row.unit &&
                (row.recordSize == 0 ? entry["record_size"].is_null() : entry["record_size"] == row.recordSize))
                found = &entry;
        ASSERT_NE(found, nullptr);
        const json& entry = *found;
        // A count is not a measured time, so these keys must be missing altogether. That differs
        // from a bound, where the estimate is there but null; a reader of the file can tell the
        // two apart.
        if (*row.estimator == '\0') {
            for (const char* key : {"estimate", "ci_low", "ci_high", "estimator", "ticks_per_run"})
                EXPECT_FALSE(entry.contains(key)) << key;
            continue;
        }
        EXPECT_EQ(entry["estimator"], row.estimator);
        // Converted to a std::string because comparing two char pointers with == would compare
        // addresses and not the text.
        if (std::string(row.estimator) == "bound") {
            // A bound has its limits only; the runs' middle lies within them, never an estimate.
            EXPECT_TRUE(entry["estimate"].is_null()) << entry;
            EXPECT_LE(entry["ci_low"].get<double>(), row.estimate);
            EXPECT_GE(entry["ci_high"].get<double>(), row.estimate);
            EXPECT_GT(entry["ticks_per_run"].get<double>(), 0.0);
            continue;
        }
        EXPECT_NEAR(entry["estimate"].get<double>(), row.estimate, row.estimate * 1e-9);
        EXPECT_LE(entry["ci_low"].get<double>(), entry["estimate"].get<double>());
        EXPECT_GE(entry["ci_high"].get<double>(), entry["estimate"].get<double>());
        EXPECT_GT(entry["ticks_per_run"].get<double>(), 0.0);
    }
}

// A bound whose span may be 0 s is a rate without an upper end: the note says "at least", never
// an infinite number, and says why veskar's rows are bounds.
TEST(RunPrecision, ARateWithoutAnUpperEndIsAtLeastItsLowEnd)
{
    // Looked up in the real table of figures, so the note is tested with the name and unit it
    // would print. The ASSERT guards the pointer, which the estimate below carries on into
    // precisionNote.
    const FigureKind* copy = findFigureKind(Program::Veskar, "copy_array", "", "op/s");
    ASSERT_NE(copy, nullptr);
    // Made by hand, because the case of interest is one value: a span that may be 0 s turns into a
    // rate with no limit above.
    Estimate bound;
    bound.estimator = Estimator::Bound;
    bound.estimate = 2e8;
    bound.ciLow = 1.1e8;
    bound.ciHigh = INFINITY;
    // The last value is the figure's precision in percent. A bound has none, hence INFINITY, which
    // must not reach the printed text either.
    const std::vector<FigureEstimate> estimates{{"veskar", copy, false, bound, INFINITY}};
    const std::string note =
        precisionNote(estimates, {{Program::Veskar, "veskar", "/bin/veskar"}}, PrecisionTarget{2.0, 600.0, 10000},
                      StopAnswer{true, false, 0.0, StopReason::TimeAllowed, Unclaimed::BeforeClaiming}, 25, 80);
    // What is printed is the lower limit, 1.1e8, written out in full. The 2e8 in estimate is not a
    // result for a bound and must not show up in its place.
    EXPECT_TRUE(std::regex_search(note, std::regex("\n  copy_array +op/s +at least 110000000\n"))) << note;
    EXPECT_EQ(note.find("inf"), std::string::npos) << note;
    EXPECT_NE(note.find("veskar's tests from the floating-point one on start at a phase"), std::string::npos) << note;
    // The reasons are given per program: no orvane build is in the plan, so its reason would only
    // puzzle the reader.
    EXPECT_EQ(note.find("orvane's single passes"), std::string::npos) << note;
}

// A figure whose readings fail the tail check is not within the target, however narrow its
// interval, and the note says why.
TEST(RunPrecision, AHeavyTailIsNeverWithinTheTarget)
{
    const FigureKind* total = findFigureKind(Program::Orvane, "total", "", "s");
    ASSERT_NE(total, nullptr);
    // The interval is 0.1 give or take 0.0001, a precision of 0.1 % against a target of 2 %. By
    // width alone it would be well within, so only the tail flag can make the difference.
    Estimate narrow;
    narrow.estimate = 0.1;
    narrow.ciLow = 0.0999;
    narrow.ciHigh = 0.1001;
    const PlannedBuild build{Program::Orvane, "orvane", "/bin/orvane"};
    const PrecisionTarget target{2.0, 600.0, 10000};
    // Run without the tail first, as a control: it shows that the same figure is accepted and that
    // the note keeps silent about tails when there is none.
    for (const bool tail : {false, true}) {
        narrow.heavyTail = tail;
        const std::vector<FigureEstimate> estimates{{"orvane", total, true, narrow, precisionPercentOf(narrow)}};
        EXPECT_EQ(everyFigureWithin(estimates, {build}, target), !tail);
        // The answer has to fit the flag, since precisionNote is handed the verdict and does not
        // get it from a rule here: claimed without the tail, stopped by time and not within with
        // it.
        const StopAnswer answer{true, !tail, precisionPercentOf(narrow), tail ? StopReason::TimeAllowed : StopReason::Reached,
                                tail ? Unclaimed::NotWithin : Unclaimed::No};
        const std::string note = precisionNote(estimates, {build}, target, answer, 300, 10);
        // Comparing the result of the search with tail checks both directions in one line: the
        // text must be there with the tail and must not be there without it.
        EXPECT_EQ(note.find("tail: readings too skewed") != std::string::npos, tail) << note;
        EXPECT_EQ(note.find("  total") != std::string::npos && note.find("tail 0.1 %") != std::string::npos, tail) << note;
    }
}

// Twenty runs of a fake veskar that reads the same ticks every time: the spans from a random phase
// are bounds by the phase check, never within, and the note says why.
TEST(RunPrecision, EqualReadingsAreABoundAndTheNoteSaysWhy)
{
    FakeSystem fake;
    fake.children["veskar"] = [](int) { return FakeChild{reported(sampleSystemOutput()), 1.0}; };
    // 25 s allow 25 runs of 1 s, past the 20 a judgement needs, so "not reached" cannot be put
    // down to too few rounds. The target of 50 % is wide on purpose.
    const RunRequest request = precisionRequestFor(fake, {"veskar"}, 50, 25);
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    const json document = resultsIn(request.outputPath);
    EXPECT_EQ(document["precision"]["reached"], false);
    for (const json& entry : document["statistics"])
        if (entry["figure"] == "null_loop") {
            EXPECT_EQ(entry["estimator"], "bound") << entry;
            // Tells this kind of bound from the ones that come from a fixed phase: here it is the
            // equal readings of the runs that rule out an estimate.
            EXPECT_EQ(entry["equal_readings"], true) << entry;
            EXPECT_TRUE(entry["estimate"].is_null()) << entry;
        }
    EXPECT_NE(fake.output.find("every run read the same tick"), std::string::npos) << fake.output;
}

// JSON has no number for infinity, so a missing upper end is written as null. A reader of the file
// must take null in ci_high for "no limit" and not for "not measured". The estimate itself is
// still a number here, unlike that of a bound.
TEST(RunPrecision, AnIntervalWithoutAnUpperEndIsNull)
{
    FakeSystem fake;
    const RunRequest request = requestFor(fake, {"veskar"}, 1);
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    const json document = resultsIn(request.outputPath);
    for (const json& entry : document["statistics"]) {
        if (entry["figure"] != "null_loop")
            continue;
        // One run tells nothing of the next: the span's interval reaches from 0 to no limit.
        EXPECT_EQ(entry["ci_high"], json(nullptr)) << entry;
        EXPECT_TRUE(entry["estimate"].is_number()) << entry;
    }
}

// Each row: what the second of three orvane runs does, and what the run as a whole then says.
struct EndingCase {
    const char* name;
    FakeChild second;
    RunEnding ending;
    int signalNumber;
    // 3 when the run goes to its end, failures included, and 2 when a signal comes during the
    // second: the run that was cut short is recorded as well.
    std::size_t runsRecorded;
    const char* secondMessage;  // the recorded message of the second run, "" for none
    const char* diagnostic;     // in standard error
};

TEST(RunSession, FailuresAndInterruptionsAreRecordedAndEndTheRunAsTheyShould)
{
    // What a child stopped by Ctrl-C leaves: it started, printed nothing and was ended by the
    // signal. The test expects this as "ended by signal 2", the number of SIGINT.
    ChildEnding killed;
    killed.started = true;
    killed.signalNumber = SIGINT;
    // As runChild keeps a stream of 1 MB: its first and last 64 KiB, the cut between them.
    ChildEnding cutError = failed(1, "");
    // Two blocks of exactly keptOutputBytes: "head" and "tail" are 4 bytes each, hence the - 4.
    // The words mark the outer ends, so a message that lost or swapped a block would not match.
    cutError.standardError = "head" + std::string(keptOutputBytes - 4, 'h') + std::string(keptOutputBytes - 4, 't') + "tail";
    // The number of bytes left out of 1,000,000: two kept blocks of 65536 are 131072, and the rest
    // is 868928, the figure expected in the message below.
    cutError.standardErrorCut = 1000000 - 2 * static_cast<long long>(keptOutputBytes);
    // Kept in a variable of its own because the table holds only a char pointer into it; it has to
    // live as long as cases does.
    const std::string cutMessage = "exit status 1: " + cutError.standardError.substr(0, keptOutputBytes) +
                                   "\n[... 868928 bytes of its standard error left out ...]\n" +
                                   cutError.standardError.substr(keptOutputBytes);
    // The rows differ in what counts as done. With Ctrl-C the second child has no report, so 1 of
    // 3 runs is done though 2 are recorded. With SIGHUP the child still reports, so 2 of 3 are
    // done and its message is null, yet the run as a whole is interrupted all the same.
    const EndingCase cases[] = {
        {"every run reports", FakeChild{reported(sampleLogBlock())}, RunEnding::AllReported, 0, 3, "", "3/3 orvane"},
        {"a run fails", FakeChild{failed(1, "banner\nERROR OPENING TEST FILE...\n")}, RunEnding::SomeFailed, 0, 3,
         "exit status 1: ERROR OPENING TEST FILE...", "2/3 orvane finished in 1.0 s: failed, exit status 1"},
        {"a run prints no report", FakeChild{reported("nothing here\n")}, RunEnding::SomeFailed, 0, 3,
         "no report of orvane in its output: nothing here", "failed, no report of orvane"},
        {"a run prints two reports", FakeChild{reported(sampleLogBlock() + sampleLogBlock())}, RunEnding::SomeFailed, 0, 3,
         "2 reports in its output, where one of orvane was expected", "failed, 2 reports in its output"},
        {"a run prints veskar's report", FakeChild{reported(sampleSystemOutput())}, RunEnding::SomeFailed, 0, 3,
         "a report of veskar in its output, where one of orvane was expected", "failed, a report of veskar"},
        {"a run's standard error was cut", FakeChild{cutError}, RunEnding::SomeFailed, 0, 3,
         cutMessage.c_str(), "failed, exit status 1: head"},
        {"Ctrl-C ends the second run", FakeChild{killed, 1.0, SIGINT}, RunEnding::Interrupted, SIGINT, 2,
         "interrupted (ended by signal 2)", "benchlog run: interrupted; 1 of 3 runs done, results in "},
        {"SIGHUP during a run that still reports", FakeChild{reported(sampleLogBlock()), 1.0, SIGHUP},
         RunEnding::Interrupted, SIGHUP, 2, "", "interrupted; 2 of 3 runs done"},
    };
    for (const EndingCase& row : cases) {
        SCOPED_TRACE(row.name);
        FakeSystem fake;
        // Only the second start (start == 1) gets the row's child. The runs around it report
        // normally, so a failure that wrongly ended the loop would show in the number of runs
        // recorded.
        fake.children["orvane"] = [&](int start) { return start == 1 ? row.second : FakeChild{reported(sampleLogBlock())}; };
        const RunRequest request = requestFor(fake, {"orvane"}, 3);
        const RunOutcome outcome = runBenchmarks(request, fake.system());
        EXPECT_EQ(outcome.ending, row.ending);
        EXPECT_EQ(outcome.signalNumber, row.signalNumber);
        EXPECT_NE(fake.diagnostics.find(row.diagnostic), std::string::npos) << fake.diagnostics;
        const json document = resultsIn(request.outputPath);
        ASSERT_TRUE(document.is_object());
        EXPECT_EQ(document["interrupted"], row.signalNumber != 0);
        ASSERT_EQ(document["runs"].size(), row.runsRecorded);
        const json& second = document["runs"][1];
        // An empty text in the table stands for null in the file: a run without trouble has no
        // message, not an empty one.
        EXPECT_EQ(second["message"], *row.secondMessage ? json(row.secondMessage) : json(nullptr));
        // Status and message go together: a run has a message exactly when its status is not 0,
        // even where the program itself exited with 0 but gave no usable report.
        EXPECT_EQ(second["status"] != 0, *row.secondMessage != '\0');
        // Once and only once, for the one drive in use. After a plain failure nothing is tidied,
        // which the rows without a signal check.
        EXPECT_EQ(fake.tidied.size(), row.signalNumber != 0 ? 1u : 0u) << "the drive is tidied after an interruption";
        EXPECT_NE(fake.output.find("orvane ("), std::string::npos) << "the summary is printed in every case";
    }
}

TEST(RunSession, NoChildStartsOnceAnInterruptionCame)
{
    FakeSystem fake;
    // The signal is there before the loop begins. The results file is still written, with an empty
    // list of runs, so that whoever reads it finds a valid document.
    fake.signal = SIGTERM;
    const RunRequest request = requestFor(fake, {"orvane", "veskar"}, 2);
    const RunOutcome outcome = runBenchmarks(request, fake.system());
    EXPECT_EQ(outcome.ending, RunEnding::Interrupted);
    EXPECT_EQ(outcome.signalNumber, SIGTERM);
    EXPECT_TRUE(fake.started.empty());
    EXPECT_EQ(resultsIn(request.outputPath)["runs"], json::array());
    EXPECT_NE(fake.diagnostics.find("interrupted; 0 of 4 runs done"), std::string::npos) << fake.diagnostics;
}

TEST(RunSession, TheEstimateWaitsUntilEveryBuildHasRunOnce)
{
    FakeSystem fake;
    fake.terminal = true;
    // One build takes a hundred times as long as the other, so an estimate from the mean of all
    // runs so far would be far off; it has to use each build's own pace.
    fake.children["veskar"] = [](int) { return FakeChild{reported(sampleSystemOutput()), 100.0}; };
    const RunRequest request = requestFor(fake, {"orvane", "veskar"}, 2);
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    // Before veskar's first run only orvane's 1 s is known: no estimate, not "about 0:00 left".
    EXPECT_NE(fake.diagnostics.find("] 1/4  veskar  0:01 elapsed\x1b[K"), std::string::npos) << fake.diagnostics;
    // Then one veskar (100 s) and one orvane (1 s) are left.
    EXPECT_NE(fake.diagnostics.find("] 2/4  veskar  1:41 elapsed, about 1:41 left\x1b[K"), std::string::npos)
        << fake.diagnostics;
    EXPECT_EQ(fake.diagnostics.find("0:00 left"), std::string::npos) << fake.diagnostics;
}

TEST(RunSession, AfterAnInterruptionTheBarShowsHowFarTheRunGot)
{
    FakeSystem fake;
    fake.terminal = true;
    ChildEnding killed;
    killed.started = true;
    killed.signalNumber = SIGINT;
    // The first run reports and the second is cut short after 1 s. The elapsed time holds both,
    // 0:02, while the count shows only the one that was finished.
    fake.children["orvane"] = [&](int start) {
        return start == 1 ? FakeChild{killed, 1.0, SIGINT} : FakeChild{reported(sampleLogBlock())};
    };
    ASSERT_EQ(runBenchmarks(requestFor(fake, {"orvane"}, 3), fake.system()).ending, RunEnding::Interrupted);
    // No build's name and no time left, as nothing more will run. The line break closes the bar,
    // so the message about the interruption does not land on the same line.
    EXPECT_NE(fake.diagnostics.find("] 1/3  0:02 elapsed\x1b[K\n"), std::string::npos) << fake.diagnostics;
}

TEST(RunSession, AClosedStandardErrorDoesNotStopTheRuns)
{
    FakeSystem fake;
    fake.diagnosticsClosed = true;
    const RunRequest request = requestFor(fake, {"orvane", "veskar"}, 3);
    // Losing the progress messages is not a reason to lose the measurements: the run ends as
    // AllReported and the file holds all six runs.
    EXPECT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    EXPECT_EQ(fake.started.size(), 6u);
    EXPECT_EQ(resultsIn(request.outputPath)["runs"].size(), 6u);
    EXPECT_EQ(fake.diagnosticWrites, 1) << "no progress is written after the first write failed";
}

TEST(RunSession, TextThatIsNotUtf8IsRecordedAsLatin1)
{
    FakeSystem fake;
    // The byte 0xff cannot occur in UTF-8, but a Linux file name may hold it. The folder is made
    // again below because the constructor created the one under the old name.
    fake.drives = fake.directory.path + "/drives-\xff";
    std::filesystem::create_directories(fake.drives + "/d");
    fake.hostName = "h\xf4te";
    // The literal is split in two because a hex escape takes all the hex digits that follow it:
    // written in one piece, the C of CRITURE would be read as part of the number.
    fake.children["orvane"] = [](int) { return FakeChild{failed(1, "ERREUR D'\xc9" "CRITURE\n")}; };
    RunRequest request = requestFor(fake, {"orvane"}, 1);
    const RunOutcome outcome = runBenchmarks(request, fake.system());
    EXPECT_EQ(outcome.ending, RunEnding::SomeFailed);
    const json document = resultsIn(request.outputPath);
    ASSERT_TRUE(document.is_object()) << "the file is valid JSON";
    // Byte 0xC9 read as Latin-1 is the character U+00C9, which is C3 89 in UTF-8. The expected
    // text is split for the same reason as the child's output.
    EXPECT_EQ(document["runs"][0]["message"], "exit status 1: ERREUR D'\xc3\x89" "CRITURE");
    EXPECT_EQ(document["machine"]["host"], "h\xc3\xb4te");
    EXPECT_EQ(document["machine"]["drive"]["directory"], fake.directory.path + "/drives-\xc3\xbf/d");
    EXPECT_EQ(document["builds"][0]["path"], fake.directory.path + "/bin/orvane");
    EXPECT_NE(fake.output.find("orvane (0 runs, 1 failed)"), std::string::npos) << fake.output;
}

// Finds the first entry with this figure and unit that either has no record size or has 512, so
// one size stands for all of them. Returns null when there is none. The pointer goes into
// document, which must outlive it and stay unchanged.
const json* statisticNamed(const json& document, const std::string& figure, const std::string& unit)
{
    for (const json& entry : document["statistics"])
        if (entry["figure"] == figure && entry["unit"] == unit &&
            (entry["record_size"].is_null() || entry["record_size"] == 512))
            return &entry;
    return nullptr;
}

TEST(RunSession, ADriveWithSynchronousWritesLabelsEachKindOfPass)
{
    FakeSystem fake;
    // Passes of 0.1 s: long enough for the clock, so each figure shows its regime.
    fake.children["orvane"] = [](int) { return FakeChild{reported(sampleLogBlock(100))}; };
    // Taken first and then changed: the two callbacks below replace the fake's own on this copy,
    // while the rest still work on fake. Their results do not depend on the fake, so the host name
    // and the memory have to be given again.
    RunSystem system = fake.system();
    system.driveFacts = [](const std::string& folder) {
        DriveFacts facts;
        facts.directory = folder;
        facts.fileSystem = "ext4";
        facts.mountOptions = "rw,relatime,sync";
        facts.synchronousWrites = true;
        return facts;
    };
    system.machineFacts = [] {
        MachineFacts facts;
        facts.hostName = "host";
        facts.availableMemoryBytes = 1LL << 33;
        // Five texts in the order system, node, job, cluster, node list. The cluster is left
        // blank, and the file must show it as null and not as an empty text.
        facts.scheduler = {"slurm", "n3", "4242", "", "n[1-4]"};
        return facts;
    };
    const RunRequest request = requestFor(fake, {"orvane"}, 1);
    EXPECT_EQ(runBenchmarks(request, system).ending, RunEnding::AllReported);
    const json document = resultsIn(request.outputPath);
    const json& drive = document["machine"]["drive"];
    EXPECT_EQ(drive["mount_options"], "rw,relatime,sync");
    EXPECT_EQ(drive["synchronous_writes"], true);
    EXPECT_EQ(document["machine"]["scheduler"], json({{"system", "slurm"},
                                                      {"node", "n3"},
                                                      {"job_id", "4242"},
                                                      {"cluster", nullptr},
                                                      {"job_nodelist", "n[1-4]"}}));
    EXPECT_EQ(document["regimes"]["orvane"], "writes: drive, reads: page cache");
    struct FigureRow {
        const char* figure;
        const char* unit;
        const char* regime;
    };
    // The writes go to the drive because the mount is synchronous; the reads still come from the
    // page cache. A figure made of one kind of pass gets that kind's label, and one that mixes
    // them gets null, since either label would be wrong for half of it.
    const FigureRow rows[] = {
        {"seq_write", "s", "writes: drive"},        {"rand_write", "s", "writes: drive"},
        {"seq_read", "s", "reads: page cache"},     {"rand_read", "s", "reads: page cache"},
        {"size_rate", "KB/s", ""},  // both kinds of pass: no single regime
        {"total_rate", "KB/s", ""},
    };
    for (const FigureRow& row : rows) {
        const json* entry = statisticNamed(document, row.figure, row.unit);
        ASSERT_NE(entry, nullptr) << row.figure;
        EXPECT_EQ((*entry)["regime"], *row.regime == '\0' ? json(nullptr) : json(row.regime)) << row.figure;
    }
    EXPECT_NE(fake.output.find("orvane (1 run; writes: drive, reads: page cache)"), std::string::npos) << fake.output;
    expectLinesWithin100Columns(fake.output);
}

// What bore on contention is recorded as the system gave it, sampled before the first run and
// after the last; a system that gives none of it (the fake's default) records null.
TEST(RunSession, RecordsTheContentionAroundTheRuns)
{
    FakeSystem fake;
    RunSystem system = fake.system();
    int samples = 0;
    // The two samples are made to differ, with an uptime of 1000 and then 1010 s and a load of
    // 0.25 and then 1.5, so the test notices if before and after were swapped or one were used
    // twice.
    system.sampleContention = [&] {
        ContentionSample sample;
        sample.uptimeSeconds = 1000 + 10.0 * samples;
        sample.loadAverage = samples == 0 ? 0.25 : 1.5;
        sample.stealSeconds = 3;
        sample.processesVisible = true;
        // Tests when the samples are taken: the first with no child started, the second after the
        // only one. A sample taken during a run would itself disturb what is being measured.
        EXPECT_EQ(fake.started.size(), samples == 0 ? 0u : 1u) << "sampled outside the runs";
        ++samples;
        return sample;
    };
    // Passes both samples through unchanged and adds one busy process, so that each value in the
    // file can be traced back to the callback it came from.
    system.contentionBetween = [](const ContentionSample& before, const ContentionSample& after) {
        ContentionFacts facts;
        facts.allowedProcessors = "2";
        facts.allowedProcessorCount = 1;
        facts.before = before;
        facts.after = after;
        facts.processesVisible = true;
        facts.busy.push_back({77, "hog", "0-3", 0.98});
        return facts;
    };
    const RunRequest request = requestFor(fake, {"veskar"}, 1);
    EXPECT_EQ(runBenchmarks(request, system).ending, RunEnding::AllReported);
    EXPECT_EQ(samples, 2);
    const json contention = resultsIn(request.outputPath)["machine"]["contention"];
    EXPECT_EQ(contention["cpus_allowed"], "2");
    EXPECT_EQ(contention["cpus_allowed_count"], 1);
    EXPECT_EQ(contention["before"]["load_average"], 0.25);
    EXPECT_EQ(contention["after"]["load_average"], 1.5);
    EXPECT_EQ(contention["after"]["uptime_seconds"], 1010.0);
    EXPECT_EQ(contention["busy_processes"], json::array({{{"pid", 77}, {"name", "hog"}, {"cpus_allowed", "0-3"},
                                                           {"cpu_share", 0.98}}}));

    // A second, unchanged fake: it has no function for contention at all, and the run must cope
    // with that and record null.
    FakeSystem plain;
    const RunRequest none = requestFor(plain, {"veskar"}, 1);
    EXPECT_EQ(runBenchmarks(none, plain.system()).ending, RunEnding::AllReported);
    EXPECT_TRUE(resultsIn(none.outputPath)["machine"]["contention"].is_null());
}

// A drive on a read-only mount is refused before the first run, naming the folder and the
// options; veskar alone needs no drive and runs.
TEST(RunSession, AReadOnlyDriveIsRefusedBeforeAnyRun)
{
    // The same read-only drive both times. Only a plan with orvane needs to write to it, so only
    // that one may be refused; veskar must not suffer from a drive it does not use.
    for (const bool withOrvane : {true, false}) {
        FakeSystem fake;
        RunSystem system = fake.system();
        system.driveFacts = [](const std::string& folder) {
            DriveFacts facts;
            facts.directory = folder;
            facts.mountOptions = "ro,relatime";
            return facts;
        };
        const RunRequest request = requestFor(fake, {withOrvane ? "orvane" : "veskar"}, 2);
        const RunOutcome outcome = runBenchmarks(request, system);
        if (!withOrvane) {
            EXPECT_EQ(outcome.ending, RunEnding::AllReported);
            continue;
        }
        EXPECT_EQ(outcome.ending, RunEnding::Refused);
        // Refused before the first child, so nobody waits through a long run that could not have
        // worked.
        EXPECT_TRUE(fake.started.empty());
        EXPECT_NE(fake.diagnostics.find("mounted read-only (ro,relatime)"), std::string::npos) << fake.diagnostics;
        EXPECT_NE(fake.diagnostics.find(fake.drives + "/d"), std::string::npos) << fake.diagnostics;
    }
}

TEST(RunSession, FactsNoSystemGaveAreNull)
{
    FakeSystem fake;
    const RunRequest request = requestFor(fake, {"orvane"}, 1);
    // The fake gives neither scheduler nor mount facts. Null must say "not known" here; a false
    // for synchronous writes would claim something nobody looked up.
    EXPECT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    const json document = resultsIn(request.outputPath);
    EXPECT_TRUE(document["machine"]["scheduler"].is_null()) << "no scheduler started the run";
    EXPECT_TRUE(document["machine"]["drive"]["mount_options"].is_null());
    EXPECT_TRUE(document["machine"]["drive"]["synchronous_writes"].is_null());
}

TEST(RunSession, ResultsThatCannotBeWrittenAtTheEndGoToAFallbackFile)
{
    FakeSystem fake;
    RunRequest request = requestFor(fake, {"veskar"}, 2);
    // On Linux this device can be opened but each write to it fails with ENOSPC. The check before
    // the runs therefore finds nothing wrong, and the failure comes only at the end, when the
    // measurements already exist.
    request.outputPath = "/dev/full";
    const RunOutcome outcome = runBenchmarks(request, fake.system());
    // The outcome still reports a failure although the data was saved: the results are not where
    // they were asked for.
    EXPECT_EQ(outcome.ending, RunEnding::ResultsNotWritten);
    // The name is made of the host and the fake's fixed local time, so the test can know it in
    // advance.
    const std::string fallback = fake.directory.path + "/benchlog-host-20261224-050607.json";
    EXPECT_NE(fake.diagnostics.find("cannot write /dev/full: No space left on device; the results are in " + fallback),
              std::string::npos)
        << fake.diagnostics;
    EXPECT_EQ(resultsIn(fallback)["runs"].size(), 2u);
    EXPECT_NE(fake.output.find("results: " + fallback), std::string::npos) << fake.output;
}

TEST(RunSession, WithNoFallbackFolderTheResultsComeOnStandardOutput)
{
    FakeSystem fake;
    // A folder that does not exist, so no fallback file can be made and standard output is the
    // last place left.
    fake.fallbackFolders = {fake.directory.path + "/no-such-folder"};
    RunRequest request = requestFor(fake, {"veskar"}, 1);
    request.outputPath = "/dev/full";
    EXPECT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::ResultsNotWritten);
    EXPECT_NE(fake.diagnostics.find("the results follow on standard output"), std::string::npos) << fake.diagnostics;
    // The document is followed by the summary, so its end has to be found. Inner braces are
    // indented; only the last one stands at the beginning of a line. The 3 added below takes in
    // the line break, the brace and the break after it.
    const std::size_t end = fake.output.find("\n}\n");
    ASSERT_NE(end, std::string::npos) << fake.output;
    EXPECT_EQ(json::parse(fake.output.substr(0, end + 3))["runs"].size(), 1u);
}

TEST(RunSession, WithADashTheDocumentIsStandardOutputAndTheSummaryStandardError)
{
    FakeSystem fake;
    RunRequest request = requestFor(fake, {"orvane", "veskar"}, 2);
    request.outputPath = "-";
    EXPECT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    // The parser accepts nothing after the document, so a single line of the summary on standard
    // output would already make this fail.
    const json document = json::parse(fake.output, nullptr, false);
    ASSERT_TRUE(document.is_object()) << "standard output holds the document alone:\n" << fake.output;
    EXPECT_EQ(document["runs"].size(), 4u);
    EXPECT_NE(fake.diagnostics.find("orvane (2 runs; "), std::string::npos) << fake.diagnostics;
    EXPECT_NE(fake.diagnostics.find("\nresults: standard output\n"), std::string::npos) << fake.diagnostics;
    // The one entry is the drives folder that the fake makes, so no file named "-" and no
    // temporary file was left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fake.directory.path), {}), 1) << "no file is made";
}

// Each row: where the results are asked for, which of the places fail, and what must come of it.
struct LostOutputCase {
    const char* name;
    std::string outputPath;  // "{}" is the test folder
    // When false, the test puts a folder that does not exist in the place of the fallback folder.
    bool fallbackWorks;
    RunEnding ending;
    std::string diagnostic;
    // Whether the fallback file must exist and hold a document afterwards. It must not when the
    // results were saved where they were asked for.
    bool fileInFallback;
};

TEST(RunSession, AFailedStandardOutputIsReportedAndSaysWhatWasSaved)
{
    const std::string fallback = "{}/benchlog-host-20261224-050607.json";
    // The rows go from the least loss to the greatest. Losing the summary leaves a complete file;
    // losing the document to a failed standard output still leaves the fallback; with the fallback
    // gone too, the message must say that the 2 runs are lost and list the places that were tried.
    const LostOutputCase cases[] = {
        {"the summary is lost", "{}/results.json", true, RunEnding::SummaryNotWritten,
         "benchlog run: cannot write the summary to standard output: No space left on device\n", false},
        {"-o -: the document goes to the fallback folder", "-", true, RunEnding::ResultsNotWritten,
         "benchlog run: cannot write the results to standard output: No space left on device; the results are in " +
             fallback + "\n",
         true},
        {"-o -, and no fallback folder", "-", false, RunEnding::NothingSaved,
         "benchlog run: cannot write the results to standard output: No space left on device, nor a file in the "
         "temporary or current folder: nothing could be saved; the 2 runs are lost\n",
         false},
        {"-o, every fallback and standard output fail", "/dev/full", false, RunEnding::NothingSaved,
         "benchlog run: cannot write /dev/full: No space left on device, nor a file in the temporary or current "
         "folder, nor standard output (No space left on device): nothing could be saved; the 2 runs are lost\n",
         false},
    };
    for (const LostOutputCase& row : cases) {
        SCOPED_TRACE(row.name);
        FakeSystem fake;
        fake.outputFails = true;
        if (!row.fallbackWorks)
            fake.fallbackFolders = {fake.directory.path + "/no-such-folder"};
        // Puts the test folder in for the first "{}" and leaves a text without one as it is, such
        // as /dev/full. The folder is known only once the fake exists, so the table cannot hold
        // it. The text is taken by value since it is changed here.
        const auto inFolder = [&](std::string text) {
            if (const std::size_t at = text.find("{}"); at != std::string::npos)
                text.replace(at, 2, fake.directory.path);
            return text;
        };
        RunRequest request = requestFor(fake, {"veskar"}, 2);
        request.outputPath = inFolder(row.outputPath);
        EXPECT_EQ(runBenchmarks(request, fake.system()).ending, row.ending);
        EXPECT_NE(fake.diagnostics.find(inFolder(row.diagnostic)), std::string::npos) << fake.diagnostics;
        // Checked in all rows: resultsIn gives no object for a file that is not there, so the same
        // line shows both that the fallback was written and that none was made without need.
        EXPECT_EQ(resultsIn(inFolder(fallback)).is_object(), row.fileInFallback);
        if (row.ending == RunEnding::SummaryNotWritten) {
            // With the summary lost the measurements must be complete in the file that was asked
            // for.
            EXPECT_EQ(resultsIn(request.outputPath)["runs"].size(), 2u);
        }
    }
}

// Runs in a folder of the test's own as the current one, and back where it was after.
struct CurrentFolder {
    // Initialised before the constructor's body runs, so it holds the folder from before the
    // change.
    std::string previous = std::filesystem::current_path().string();
    explicit CurrentFolder(const std::string& folder) { std::filesystem::current_path(folder); }
    ~CurrentFolder() { std::filesystem::current_path(previous); }
};

TEST(RunSession, TwoRunsStartedInOneSecondGetTwoFiles)
{
    FakeSystem fake;
    // Declared after fake and therefore destroyed before it: the process has left the test folder
    // by the time the fake's directory object goes.
    const CurrentFolder here(fake.directory.path);
    RunRequest request = requestFor(fake, {"veskar"}, 1);
    request.outputPath = "";
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    // A different number of repeats, so the two files can be told apart by how many runs they
    // hold. The fake's time stands still, so the second run finds its name taken and must go on to
    // -2 without touching the first file.
    request.repeat = 2;
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    EXPECT_EQ(resultsIn("benchlog-host-20261224-050607.json")["runs"].size(), 1u);
    EXPECT_EQ(resultsIn("benchlog-host-20261224-050607-2.json")["runs"].size(), 2u);
    EXPECT_NE(fake.output.find("results: benchlog-host-20261224-050607-2.json\n"), std::string::npos) << fake.output;
}

TEST(RunSession, TheFallbackFileIsMadeNewPastAPlantedLinkAndFifo)
{
    FakeSystem fake;
    // The first three names the fallback would try are taken by things that must not be opened: a
    // link to /dev/null would swallow the results, a link to victim.txt would overwrite it, and a
    // FIFO without a reader could leave the program waiting. Only -4 is free.
    const std::string stem = fake.directory.path + "/benchlog-host-20261224-050607";
    const std::string victim = fake.directory.path + "/victim.txt";
    writeWholeFile(victim, "someone's file");
    std::filesystem::create_symlink("/dev/null", stem + ".json");
    std::filesystem::create_symlink(victim, stem + "-2.json");
    ASSERT_EQ(mkfifo((stem + "-3.json").c_str(), 0600), 0);
    RunRequest request = requestFor(fake, {"veskar"}, 2);
    request.outputPath = "/dev/full";
    EXPECT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::ResultsNotWritten);
    EXPECT_NE(fake.diagnostics.find("; the results are in " + stem + "-4.json\n"), std::string::npos) << fake.diagnostics;
    EXPECT_EQ(resultsIn(stem + "-4.json")["runs"].size(), 2u);
    // The link's target must be unchanged, and the first link must still be a link: a taken name
    // is passed over, neither followed nor replaced.
    EXPECT_EQ(readWholeFile(victim), "someone's file");
    EXPECT_TRUE(std::filesystem::is_symlink(stem + ".json"));
}

// Each row: a request that must be refused before any child starts, and the file it must leave.
struct RefusalCase {
    const char* name;
    std::vector<std::string> builds;
    std::string outputPath;  // relative to the test folder
    const char* diagnostic;
};

TEST(RunSession, ARefusedRunStartsNothingAndLeavesAnExistingFileAsItWas)
{
    // "vesk" is only the beginning of a build's name, which must not be enough. The last two rows
    // name things that exist: a folder, which cannot be a results file, and the benchmark program
    // itself, which writing the results would destroy.
    const RefusalCase cases[] = {
        {"no such build", {"orvane", "vesk"}, "results.json", "vesk is no build of orvane or veskar"},
        {"a folder that is missing", {"orvane"}, "missing/results.json",
         "cannot write {}/missing/results.json: No such file or directory"},
        {"the output is a folder", {"orvane"}, "bin", "cannot write {}/bin: Is a directory"},
        {"the output is the program", {"orvane"}, "bin/orvane", "is the program orvane; name another file"},
    };
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.name);
        FakeSystem fake;
        std::filesystem::create_directories(fake.directory.path + "/bin");
        // Puts a file where findProgram says orvane is. The test can then see whether the output
        // path is recognised as the program and whether its contents survive.
        writeWholeFile(fake.directory.path + "/bin/orvane", "the program");
        writeWholeFile(fake.directory.path + "/results.json", "the old results");
        RunRequest request = requestFor(fake, row.builds, 2);
        request.outputPath = fake.directory.path + "/" + row.outputPath;
        // Each row must be refused for its own reason, so the message is checked as well as the
        // outcome; "Refused" alone would also fit a mistake in the test's setup.
        EXPECT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::Refused);
        EXPECT_TRUE(fake.started.empty());
        std::string expected = row.diagnostic;
        if (const std::size_t at = expected.find("{}"); at != std::string::npos)
            expected.replace(at, 2, fake.directory.path);
        EXPECT_NE(fake.diagnostics.find(expected), std::string::npos) << fake.diagnostics;
        EXPECT_EQ(readWholeFile(fake.directory.path + "/results.json"), "the old results");
        EXPECT_EQ(readWholeFile(fake.directory.path + "/bin/orvane"), "the program");
        // The three are drives, bin and results.json. A check that tries out the folder by making
        // a file there has to remove it again.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fake.directory.path), {}), 3)
            << "no temporary file is left";
    }
}

TEST(RunSession, AnExistingResultsFileIsReplacedOnlyByTheWholeNewOne)
{
    FakeSystem fake;
    const RunRequest request = requestFor(fake, {"orvane"}, 2);
    writeWholeFile(request.outputPath, "the old results");
    // The check sits inside the child, so it looks at the file in the middle of each run. A loop
    // that opened and emptied the file at the start would fail here even if it wrote a good one at
    // the end.
    fake.children["orvane"] = [&](int) {
        EXPECT_EQ(readWholeFile(request.outputPath), "the old results") << "untouched while the runs go on";
        return FakeChild{reported(sampleLogBlock())};
    };
    ASSERT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::AllReported);
    EXPECT_EQ(resultsIn(request.outputPath)["runs"].size(), 2u);
}

TEST(RunSession, AMissingDriveFolderIsNamed)
{
    FakeSystem fake;
    // Works because the folder is still empty; remove does not delete one with something in it.
    std::filesystem::remove(fake.drives + "/d");
    fake.children["orvane"] = [](int) { return FakeChild{failed(1, "ERROR OPENING TEST FILE...\n")}; };
    const RunRequest request = requestFor(fake, {"orvane"}, 1);
    // A missing folder does not stop the run beforehand as a read-only mount does: the child
    // starts, fails by itself, and the message then names the folder as the likely cause.
    EXPECT_EQ(runBenchmarks(request, fake.system()).ending, RunEnding::SomeFailed);
    EXPECT_NE(fake.diagnostics.find("drive d is the folder " + fake.drives + "/d, which does not exist"),
              std::string::npos)
        << fake.diagnostics;
}

TEST(RunSession, ControlBytesInAChildsMessageAreShownEscaped)
{
    FakeSystem fake;
    // ESC [2J clears a terminal and \a rings its bell. A child's text is repeated in the messages,
    // so these bytes must arrive as visible text, \x1b and \x07, and not act on the user's screen.
    fake.children["orvane"] = [](int) { return FakeChild{failed(3, "bad \x1b[2J\a news\n")}; };
    EXPECT_EQ(runBenchmarks(requestFor(fake, {"orvane"}, 1), fake.system()).ending, RunEnding::SomeFailed);
    EXPECT_NE(fake.diagnostics.find("exit status 3: bad \\x1b[2J\\x07 news"), std::string::npos) << fake.diagnostics;
    // The whole stream can be searched for ESC because the fake is not a terminal here, so no bar
    // adds codes of its own.
    EXPECT_EQ(fake.diagnostics.find('\x1b'), std::string::npos);
}

TEST(OrvaneSizeArgument, TenMegabytesIsOrvanesColon)
{
    // The colon is the character that follows 9 in ASCII, so it is what '0' + 10 gives. A size
    // already written as a colon passes through unchanged.
    const std::pair<const char*, const char*> cases[] = {{"1", "1"}, {"9", "9"}, {"10", ":"}, {":", ":"}};
    for (const auto& [size, argument] : cases)
        EXPECT_EQ(orvaneSizeArgument(size), argument) << size;
}

TEST(Utf8Text, KeepsUtf8AndReadsOtherBytesAsLatin1)
{
    // A byte from 0x80 up becomes two: 0xE9 gives C3 from its top two bits and A9 from its lower
    // six. The over-long slash and the surrogate have the shape of UTF-8 but are not valid, so
    // they are converted byte by byte. The text with a NUL is given its length, because a plain
    // literal would end at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},                  // UTF-8 stays
        {"caf\xe9", "caf\xc3\xa9"},                      // Latin-1 e acute
        {"\xff", "\xc3\xbf"},                            // a lone byte
        {"\xc3", "\xc3\x83"},                            // a character cut short
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                // an over-long slash
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},    // a surrogate
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},        // beyond the basic plane
        {std::string("a\0b", 3), std::string("a\0b", 3)},  // JSON escapes a NUL itself
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(utf8Text(text), expected) << text;
}

}  // namespace
