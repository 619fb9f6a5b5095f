// One record-size step: create the scratch file, obtain and fill the record buffer, run the four
// timed passes, then release the buffers, close the file and delete it. A template over the same
// I/O policy as the passes, so a test sees the whole life of the scratch file.
#pragma once

#include <cstring>

#include "common/lcg.h"
#include "disk/drive_file_names.h"
#include "disk/pass_table.h"
#include "disk/run_settings.h"
#include "disk/timed_passes.h"

// Another run has the drive (its lock, or on Windows its open scratch file): this run must not
// touch the drive's files.
inline constexpr const char* driveInUseMessage = "\nDRIVE IN USE BY ANOTHER TEST...\n";

// False when the program must end with status 1; the message has been printed, and whatever is
// still open or obtained is left to the ending process.
template <typename Io>
bool runRecordSizeStep(int stepIndex, const RunSettings& settings, char (&testFileName)[driveFileNameSize],
                       PassTable& table, Lcg& generator)
{
    const RecordSizeStep step = recordSizeStepFor(stepIndex, settings.fileSizeMB);
    composeDriveFileName(testFileName, settings.driveLetter, scratchFileSuffix);

    typename Io::File file{};
    if (!Io::openScratchFile(testFileName, file)) {
        Io::printStatus(Io::scratchFileInUse() ? driveInUseMessage : "\nERROR OPENING TEST FILE...\n");
        return false;
    }
    StepBuffers buffers;
    buffers.recordBuffer = static_cast<unsigned char*>(Io::obtainBlock(static_cast<std::size_t>(step.recordSize)));
    if (buffers.recordBuffer == nullptr) {
        Io::printStatus(outOfMemoryMessage);
        return false;
    }
    std::memset(buffers.recordBuffer, 0x5A, static_cast<std::size_t>(step.recordSize));
    // The scratch file has no stream buffer to switch off: each record already is one request.

    if (!runTimedPasses<Io>(file, step, buffers, table, generator))
        return false;

    Io::releaseBlock(buffers.recordBuffer);
    Io::releaseBlock(buffers.recordOrder);
    Io::closeScratchFile(file);
    Io::deleteScratchFile(testFileName);
    return true;
}
