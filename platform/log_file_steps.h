// The system steps of a log file's close, one implementation per operating system; the order
// they are taken in is shared (log_file.cpp).
#pragma once

#include "platform/log_file.h"

// Cuts the file back to log.lengthAtOpen through the undo descriptor; a failure is not told, as
// nothing more could be done about it.
void cutLogBack(const LogFile& log);
void closeUndo(const LogFile& log);
