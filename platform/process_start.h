// What benchlog sets up first thing, before any command runs.
#pragma once

// A file size limit (ulimit -f) is met as a write that fails with EFBIG, not as SIGXFSZ, whose
// default action ends the process before a half-written replacement file is removed or the runs
// it holds are saved elsewhere. Long-running servers ignore it for the same reason. Windows has
// no such signal: nothing to do there.
void ignoreFileSizeSignal();
