// An input without a single block is most likely the wrong file, so it counts as bad input even
// when the other inputs were fine.
#include "results/read_inputs.h"

#include <cstdio>

#include "results/command.h"
#include "results/input_reader.h"

ReadSummary readInputs(const std::vector<std::string>& paths, const std::function<void(const RunRecord&)>& takeRun)
{
    ReadSummary summary;
    for (const std::string& path : paths) {
        const InputOutcome outcome = readInput(path, takeRun);
        if (!outcome.readable) {
            summary.anyUnusable = true;
            continue;
        }
        if (outcome.blocks == 0) {
            std::fprintf(stderr, "benchlog: %s: no orvane results block or veskar report in it\n", path.c_str());
            summary.anyUnusable = true;
        }
        if (outcome.damaged > 0)
            summary.anyDamaged = true;
    }
    return summary;
}

int readingStatus(const ReadSummary& summary)
{
    if (summary.anyUnusable)
        return exitBadInput;
    return summary.anyDamaged ? exitSomeDamaged : exitAllRead;
}
