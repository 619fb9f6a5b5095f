// Closing a log file: the same order of steps on every system, over each system's cut and close.
#include "platform/log_file.h"

#include "platform/log_file_steps.h"

bool closeLogFile(LogFile& log, bool complete)
{
    // ferror catches a write that failed inside a formatted write whose own result was lost.
    bool whole = complete && std::ferror(log.stream) == 0;
    whole &= std::fflush(log.stream) == 0;
    // A network file system may report a lost write only here; every close is told, not only the
    // last one, so the undo descriptor still open does not hide it.
    whole &= std::fclose(log.stream) == 0;
    log.stream = nullptr;
    // Cut only after the close: a close may still write what the stream held. If the cut fails
    // too, nothing more can be done; the status says the log is not to be trusted.
    if (!whole)
        cutLogBack(log);
    closeUndo(log);
    log.undo = -1;
    return whole;
}
