// Windows contention facts: the processors allowed from the process's affinity mask. Windows has
// no load average and shows no stolen time, and other processes' times are not read: those
// facts stay empty, which the results file records as null.
#include "platform/contention_facts.h"

#include <windows.h>

namespace {

void readAllowedProcessors(std::string& list, int& count)
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    list.clear();
    count = -1;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return;
    count = 0;
    for (int p = 0; p < static_cast<int>(8 * sizeof process); ++p) {
        if ((process >> p & 1) == 0)
            continue;
        if (!list.empty())
            list += ',';
        list += std::to_string(p);
        ++count;
    }
}

}  // namespace

ContentionSample readContentionSample()
{
    return {};
}

ContentionFacts contentionBetween(const ContentionSample&, const ContentionSample&)
{
    ContentionFacts facts;
    readAllowedProcessors(facts.allowedProcessors, facts.allowedProcessorCount);
    return facts;
}
