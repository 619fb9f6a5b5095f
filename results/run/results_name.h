// The default name of a results file, and a new file made under it that no other run or planted
// name can share.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/replacement_file.h"
#include "results/run/io_result.h"

// The default results name without its ".json": benchlog-HOST-YYYYmmdd-HHMMSS.
std::string defaultFileStem(const std::string& host, const LocalTime& time);

// Opens a new file stem.json, else stem-2.json, stem-3.json ... in folder ("" is the current
// one, and the name is then a plain file name). Fails at the first reason other than a name
// being taken, or when every number up to 1000 is.
IoResult openNumberedNewFile(ReplacementFile& file, const std::string& folder, const std::string& stem);
