// POSIX streams carry bytes unchanged already.
#include "platform/binary_streams.h"

void makeStandardInputBinary() {}
void makeStandardOutputBinary() {}
