// The closing report of a veskar run: the whole run's time, then seconds and rates per test and a
// total row. Written to any stream, so it can be compared byte for byte with a known text.
#pragma once

#include <cstdio>

#include "system/system_timings.h"

// runEndMs is the clock reading taken right after the last test, as a double.
void writeSystemReport(std::FILE* out, const SystemTimings& timings, double runStartMs, double runEndMs);
