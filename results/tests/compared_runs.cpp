/*
 * Gathers each set of runs into its own side or session through addRun, then hands them all to
 * compareSides with the rule.
 */
#include "results/tests/compared_runs.h"

Comparison compareRuns(const std::vector<Report>& base, const std::vector<Report>& fresh,
                       const CompareRule& rule, const std::vector<std::vector<Report>>& history)
{
    CompareSide baseSide;
    for (const Report& run : base)
        addRun(baseSide, run);
    CompareSide newSide;
    for (const Report& run : fresh)
        addRun(newSide, run);
    // Sized up front so that history[at] fills sessions[at]; an empty history gives no sessions.
    std::vector<HistorySession> sessions(history.size());
    for (std::size_t at = 0; at < history.size(); ++at)
        for (const Report& run : history[at])
            addRun(sessions[at], run);
    return compareSides(baseSide, newSide, rule, sessions);
}
