// A report a test writes by hand, as texts, with what the readers settle when they read one:
// whose program it is and each figure's catalogue entry.
#pragma once

#include "results/report/report.h"

inline Report identified(Report run)
{
    run.known = programNamed(run.program);
    for (Figure& figure : run.figures)
        figure.kind = catalogueKindOf(run.known, figure);
    return run;
}
