// Reads every input of a command in the order given, and says which exit status the reading
// alone calls for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "results/run_record.h"

struct ReadSummary {
    bool anyUnusable = false;  // an input could not be read, or held no block at all
    bool anyDamaged = false;
};

ReadSummary readInputs(const std::vector<std::string>& paths, const std::function<void(const RunRecord&)>& takeRun);

// 2 when an input was unusable, 1 when a block was damaged, else 0.
int readingStatus(const ReadSummary& summary);
