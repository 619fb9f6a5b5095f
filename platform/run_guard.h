// An interrupted run leaves nothing behind. From startRunGuard on, an interrupt (SIGINT, SIGQUIT,
// SIGTERM, SIGHUP and SIGPIPE on POSIX; Ctrl-C, Ctrl-Break and a closed console window on
// Windows) closes and deletes the live scratch file and then ends the program as that interrupt
// would have, so a shell sees an interrupted program, not an error exit. The handlers work only on what the
// scratch file's open prepared; nothing of them runs inside a timed span.
#pragma once

// Installs the handlers; an interrupt the user set to be ignored (nohup, for example) stays
// ignored. Called after the drive prompt (which restores the terminal on its own) and before the
// first scratch file is opened.
void startRunGuard();

// A write past a file size limit (ulimit -f) fails with EFBIG instead of ending the program by
// SIGXFSZ, so a short transfer, the log's cut-back and the console's check report it as they
// report a full drive. Called first in main, before anything is written; no handler runs, so a
// timed span pays nothing for it. Nothing to do on Windows, which has no such limit.
void ignoreFileSizeLimitSignal();
