// The three standard descriptors as the program found them. A descriptor that was closed when the
// program started must stay unusable: otherwise the next file opened (the scratch file, the log)
// would take its number, and messages meant for the console would be written into that file.
#pragma once

// Occupies every closed standard descriptor (0, 1, 2) with one that can never be used in its
// direction, so reading or writing it fails as a closed one does. Called first thing, before
// anything is opened. Returns the descriptors that were closed, descriptor n as bit n.
int occupyClosedStandardDescriptors();
