// POSIX: SIGXFSZ ignored. The children benchlog run starts get its default action back
// (posix_child_process.cpp), as a shell would start them.
#include "platform/process_start.h"

#include <csignal>

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
