// Windows: a file size limit is not a signal, so there is nothing to ignore.
#include "platform/process_start.h"

void ignoreFileSizeSignal()
{
}
