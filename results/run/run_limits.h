// The limits and defaults of benchlog run's request, written once: the request's own defaults,
// the precision rule's and the help text are all made from these.
#pragma once

#include <string_view>

// Runs of each build when neither --repeat nor --precision is given.
inline constexpr int defaultRepeat = 5;

// More runs than anyone waits for, and few enough that the record of them fits in memory.
inline constexpr int maximumRepeat = 10000;

// --precision's time allowed when --max-time is not given: twenty minutes. A target is claimed
// from round 228 on, and a round of both programs takes about 3.5 s (veskar's calibration alone
// is 3 s): some 13 minutes on a quiet machine, so ten would end every default run of both before
// it could claim anything. Twenty leave room for a busy machine and can still be waited for.
inline constexpr int defaultMaxSeconds = 1200;

// orvane's drive letter and file size in MB when --drive and --size are not given: orvane's own
// default size, on the drive its manual names.
inline constexpr std::string_view defaultDrive = "d";
inline constexpr std::string_view defaultSize = "2";

// The programs run when neither --programs nor --builds is given: both, each its plain build.
inline constexpr std::string_view defaultPrograms[] = {"orvane", "veskar"};
