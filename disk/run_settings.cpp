// The settings are decided from the first character of each argument alone: the size digit is
// taken as a code distance from '0', which is why ':' (the code after '9') gives 10 MB.
#include "disk/run_settings.h"

RunSettings settleRunSettings(int argc, const char* const argv[])
{
    RunSettings settings;
    if (argc > 1)
        settings.driveLetter = argv[1][0];
    if (argc > 2) {
        const int v = argv[2][0] - '0';
        settings.fileSizeMB = v >= smallestFileSizeMB && v <= largestFileSizeMB ? v : 2;
    }
    if (argc > 3)
        settings.logToFile = argv[3][0] - '0' == 0 ? 0 : 1;
    return settings;
}

bool needsDrivePrompt(int argc)
{
    return argc < 2;
}

bool isCancelDrive(char driveLetter)
{
    return driveLetter >= '0' && driveLetter <= '9';
}
