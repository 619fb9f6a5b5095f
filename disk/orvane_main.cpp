// orvane, the disk benchmark: settles the drive, file size and log switch, runs the six
// record-size steps over a scratch file in the root of the drive, and reports.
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

namespace {

RunSettings runSettings;
LocalTime runTimestamp;  // when the run started; the report heading shows it
char testFileName[driveFileNameSize];
char logFileName[driveFileNameSize];
PassTable passTable;
Lcg generator;  // starts from seed 1; the random write of each step reseeds it

}  // namespace

int main(int argc, char* argv[])
{
    makeStandardOutputUnbuffered();
    runTimestamp = readLocalTime();
    printBanner("ORVANE", "2.00.06 BETA");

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

    for (int stepIndex = 0; stepIndex < recordSizeStepCount; ++stepIndex)
        if (!runRecordSizeStep<PlatformIo>(stepIndex, runSettings, testFileName, passTable, generator))
            return 1;

    return writeReport(passTable, runSettings, runTimestamp, logFileName);
}
