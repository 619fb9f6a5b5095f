// One printf per message: with standard output unbuffered, each message is one write.
#include "disk/print_status.h"

#include <cstdio>

int printStatus(const char* text)
{
    return std::printf("%s", text);
}
