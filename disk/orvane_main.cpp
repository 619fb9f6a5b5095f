// orvane, the disk benchmark: settles the drive, file size and log switch, runs the six
// record-size steps over a scratch file in the root of the drive, and reports. It holds the
// drive for the whole run, removes its scratch file when interrupted, and ends with status 1 when
// the console lost its output.
#include "common/banner.h"
#include "common/lcg.h"
#include "disk/drive_file_names.h"
#include "disk/drive_prompt.h"
#include "disk/pass_table.h"
#include "disk/platform_io.h"
#include "disk/print_status.h"
#include "disk/record_size_step.h"
#include "disk/record_size_steps.h"
#include "disk/report.h"
#include "disk/run_settings.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/drive_lock.h"
#include "platform/run_guard.h"
#include "platform/scratch_file.h"

namespace {

RunSettings runSettings;
LocalTime runTimestamp;  // when the run started; the report heading shows it
char testFileName[driveFileNameSize];
char logFileName[driveFileNameSize];
PassTable passTable;
Lcg generator;  // starts from seed 1; the random write of each step reseeds it

// Everything after the banner; the status the run ends with, before the console's own check.
int runOrvane(int argc, char* argv[])
{
    runSettings = settleRunSettings(argc, argv);
    if (needsDrivePrompt(argc)) {
        const int key = promptDrive();
        if (key < 0)
            return 1;
        runSettings.driveLetter = static_cast<char>(key);
    }
    if (isCancelDrive(runSettings.driveLetter))
        return 1;

    printStatus("\nStarting Disk tests...\n");
    composeDriveFileName(logFileName, runSettings.driveLetter, logFileSuffix);

    // Held from here to the end of the process, through every record size and the moments between
    // them. A drive that cannot be locked (no such drive) is left to the scratch file's open.
    composeDriveFileName(testFileName, runSettings.driveLetter, scratchFileSuffix);
    if (lockDriveOf(testFileName) == DriveLock::InUse) {
        printStatus(driveInUseMessage);
        return 1;
    }
    startRunGuard();

    for (int stepIndex = 0; stepIndex < recordSizeStepCount; ++stepIndex)
        if (!runRecordSizeStep<PlatformIo>(stepIndex, runSettings, testFileName, passTable, generator)) {
            // A partly written scratch file stays for the user to see, also if an interrupt
            // comes before the program has ended.
            keepScratchFile();
            return 1;
        }

    return writeReport(passTable, runSettings, runTimestamp, logFileName);
}

}  // namespace

int main(int argc, char* argv[])
{
    ignoreFileSizeLimitSignal();
    startConsole();
    runTimestamp = readLocalTime();
    printBanner("ORVANE", "2.00.06 BETA");
    return finishConsole("orvane", runOrvane(argc, argv));
}
