// The banner is one formatted write, so it reaches the console as a single piece of output.
#include "common/banner.h"

#include <cstdio>

void printBanner(const char* productName, const char* version)
{
    std::printf("\n%s Version %s  %s\n\t\tCompiled: %s\n\n", productName, version, bannerNotice,
                bannerBuildDate);
}
