// The results of the timed passes: four per record size, in the order they run, 24 in all.
#pragma once

#include "disk/record_size_steps.h"

enum PassKind {
    SequentialWrite = 0,
    SequentialRead = 1,
    RandomWrite = 2,
    RandomRead = 3,
};

inline constexpr int passKindCount = 4;
inline constexpr int passSlotCount = recordSizeStepCount * passKindCount;

struct PassResult {
    double elapsedMs = 0.0;  // the start reading while the pass runs, then its length
    double byteCount = 0.0;  // bytes credited to the pass
};

// Slot 4 x stepIndex + PassKind; each slot is written once, in slot order.
struct PassTable {
    PassResult slots[passSlotCount];
    int slotIndex = 0;  // the slot the next pass fills; 24 after the sixth step
};
