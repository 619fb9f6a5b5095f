// Standard output without a stream buffer: the C library then hands each formatted print to the
// system as a single write.
#include "platform/console.h"

#include <cstdio>

void makeStandardOutputUnbuffered()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}
