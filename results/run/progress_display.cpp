// The texts come from progress.cpp; this file decides when each is shown and where.
#include "results/run/progress_display.h"

#include <algorithm>
#include <map>

#include "results/report/message_sink.h"
#include "results/run/requested_rounds.h"

// Builds can differ a hundredfold, and a guess from the others would show "0:00 left" before an
// hour of work, so a build not yet run leaves the time unknown.
double estimateLeft(const std::vector<RunAttempt>& attempts, const std::vector<int>& runsLeft)
{
    std::map<int, std::pair<double, int>> byBuild;
    for (const RunAttempt& attempt : attempts) {
        byBuild[attempt.build].first += attempt.wallSeconds;
        ++byBuild[attempt.build].second;
    }
    double left = 0.0;
    for (std::size_t build = 0; build < runsLeft.size(); ++build) {
        if (runsLeft[build] == 0)
            continue;
        const auto found = byBuild.find(static_cast<int>(build));
        if (found == byBuild.end())
            return -1.0;
        left += runsLeft[build] * found->second.first / found->second.second;
    }
    return left;
}

int runsDone(const std::vector<RunAttempt>& attempts)
{
    return static_cast<int>(std::count_if(attempts.begin(), attempts.end(),
                                          [](const RunAttempt& attempt) { return !attempt.interrupted; }));
}

void showStarting(ProgressDisplay& display, const Progress& progress)
{
    if (display.bar)
        display.show(progressBar(progress));
}

namespace {

// A failed run's message may be a child's whole standard error (up to 128 KiB of it is kept, and
// all that is kept goes into the results file): a progress line of it would bury the terminal,
// so the line shows its first line, at most 200 bytes of that, and says where the rest is.
std::string failureShown(const std::string& failure)
{
    constexpr std::size_t shownBytes = 200;
    const std::size_t lineEnd = failure.find('\n');
    std::string first = failure.substr(0, lineEnd);
    bool cut = lineEnd != std::string::npos;
    if (first.size() > shownBytes) {
        std::size_t end = shownBytes;
        // Back to the start of a UTF-8 character, so none is shown cut in half.
        while (end > 0 && (static_cast<unsigned char>(first[end]) & 0xC0) == 0x80)
            --end;
        first.resize(end);
        cut = true;
    }
    return first + (cut ? " ... (the whole message is in the results file)" : "");
}

}  // namespace

void showFinished(ProgressDisplay& display, const Progress& progress, const std::string& buildName,
                  const RunAttempt& attempt)
{
    const std::string outcome = attempt.failure.empty() ? "" : ": failed, " + failureShown(attempt.failure);
    const std::string line = messageLine(display.system.messages,
                                         finishedRunLine(progress, buildName, attempt.wallSeconds, outcome));
    if (!display.bar)
        display.show(line);
    else if (!outcome.empty())
        display.show("\r\x1b[K" + line);
}

// After an interruption the bar shows how far the run got, not a full bar.
void showLastBar(ProgressDisplay& display, const std::vector<RunAttempt>& attempts, const RunRequest& request,
                 int planned, double seconds, double worstPercent)
{
    if (!display.bar)
        return;
    Progress progress{runsDone(attempts), planned > 0 ? std::max(planned, static_cast<int>(attempts.size())) : 0, "",
                      seconds, -1};
    showTarget(progress, request, worstPercent);
    display.show(progressBar(progress) + "\n");
}
