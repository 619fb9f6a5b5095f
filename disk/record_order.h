// Record order for the random passes: which record each transfer visits.
// Built before the timed passes start, so the generator never costs measured time.
#pragma once

#include <cstdint>

#include "common/lcg.h"

// Fills recordOrder[0 .. recordCount-1] with record numbers from 1 to recordCount-1 drawn from
// generator; record 0 is never visited.
void fillRecordOrder(std::int32_t* recordOrder, std::int32_t recordCount, Lcg& generator);
