// The evidence is the median of the block counts the children's resource use reported, so one
// run disturbed by a neighbour does not speak for the others.
#include "results/run/build_note.h"

#include <cmath>
#include <string>

#include "results/analysis/regime.h"
#include "results/analysis/statistics.h"
#include "results/report/figure_catalogue.h"
#include "results/run/build_search.h"

namespace {

// Block counts are whole numbers; the median of an even number of runs may fall between two.
long long medianCount(const std::vector<long long>& counts)
{
    return std::llround(medianOf(std::vector<double>(counts.begin(), counts.end())));
}

}  // namespace

BuildNote buildNote(const PlannedBuild& build, int index, const std::vector<RunAttempt>& attempts,
                    const RunContext& context)
{
    int reported = 0;
    int failed = 0;
    std::vector<long long> inputs;
    std::vector<long long> outputs;
    for (const RunAttempt& attempt : attempts) {
        if (attempt.build != index)
            continue;
        if (attempt.failure.empty())
            ++reported;
        else
            ++failed;
        if (attempt.ending.blockInputs >= 0) {
            inputs.push_back(attempt.ending.blockInputs);
            outputs.push_back(attempt.ending.blockOutputs);
        }
    }
    BuildNote note;
    note.runs = std::to_string(reported) + (reported == 1 ? " run" : " runs");
    if (failed > 0)
        note.runs += ", " + std::to_string(failed) + " failed";
    if (isOrvane(build) && !context.diskRegime.empty()) {
        note.runs += "; " + context.diskRegime;
        if (!inputs.empty())
            note.evidence = "blocks per run (median): " + std::to_string(medianCount(inputs)) +
                            " read from the device, " + std::to_string(medianCount(outputs)) + " written to the " +
                            (context.diskRegime == synchronousWritesRegime ? "drive" : "cache");
    }
    if (build.program == Program::Veskar && !context.arrayRegime.empty())
        note.runs += "; arrays in " + context.arrayRegime;
    return note;
}
