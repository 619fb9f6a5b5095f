// The limits and defaults of benchlog run's request, written once: the request's own defaults,
// the precision rule's and the help text are all made from these.
#pragma once

// Runs of each build when neither --repeat nor --precision is given.
inline constexpr int defaultRepeat = 5;

// More runs than anyone waits for, and few enough that the record of them fits in memory.
inline constexpr int maximumRepeat = 10000;

// --precision's time allowed when --max-time is not given: ten minutes, long enough for the
// least claim of a target on a quiet machine, short enough to be waited for.
inline constexpr int defaultMaxSeconds = 600;
