// Argument settling: only the first character of each argument counts.
#include <gtest/gtest.h>

#include "disk/run_settings.h"

namespace {

// Array entries a row does not fill are null. driveLetter is not compared in rows that prompt,
// since the letter is not known yet.
struct SettleCase {
    const char* row;
    int argumentCount;  // arguments after the program name
    const char* arguments[4];
    bool prompts;
    char driveLetter;
    int fileSizeMB;
    int logToFile;
};

// The size rows pin the edges of the range: ':' follows '9' in ASCII and so counts as 10, while
// ';' would be 11 and falls back to 2. An empty log switch starts with the terminating zero, which
// is not the character '0', so it selects the log.
const SettleCase settleCases[] = {
    {"no arguments prompt", 0, {}, true, 0, 2, 0},
    {"drive as typed", 1, {"d"}, false, 'd', 2, 0},
    {"upper-case drive", 1, {"Dx"}, false, 'D', 2, 0},
    {"any character is a drive", 1, {"*"}, false, '*', 2, 0},
    {"empty drive is a zero letter", 1, {""}, false, 0, 2, 0},
    {"byte above 127", 2, {"\xC3\xA9", "\xC3"}, false, '\xC3', 2, 0},
    {"size 1", 2, {"d", "1"}, false, 'd', 1, 0},
    {"size 9", 2, {"d", "9"}, false, 'd', 9, 0},
    {"colon is 10", 2, {"d", ":"}, false, 'd', 10, 0},
    {"10 is 1", 2, {"d", "10"}, false, 'd', 1, 0},
    {"size 0 is default", 2, {"d", "0"}, false, 'd', 2, 0},
    {"letter size is default", 2, {"d", "x"}, false, 'd', 2, 0},
    {"negative size is default", 2, {"d", "-3"}, false, 'd', 2, 0},
    {"semicolon is past 10", 2, {"d", ";"}, false, 'd', 2, 0},
    {"empty size is default", 2, {"d", ""}, false, 'd', 2, 0},
    {"log 0 is console", 3, {"d", "2", "0"}, false, 'd', 2, 0},
    {"log text starting with 0", 3, {"d", "2", "0x"}, false, 'd', 2, 0},
    {"log 1", 3, {"d", "2", "1"}, false, 'd', 2, 1},
    {"log letter", 3, {"d", "2", "n"}, false, 'd', 2, 1},
    {"empty log switch selects the log", 3, {"d", "2", ""}, false, 'd', 2, 1},
    {"further arguments ignored", 4, {"d", "7", "1", "0"}, false, 'd', 7, 1},
};

TEST(RunSettings, SettledFromFirstCharacters)
{
    for (const SettleCase& row : settleCases) {
        // Room for the program name, four arguments and the null pointer that ends an argv.
        const char* argv[6] = {"orvane"};
        for (int i = 0; i < row.argumentCount; ++i)
            argv[1 + i] = row.arguments[i];
        const int argc = 1 + row.argumentCount;
        const RunSettings settings = settleRunSettings(argc, argv);
        EXPECT_EQ(needsDrivePrompt(argc), row.prompts) << row.row;
        if (!row.prompts) {
            EXPECT_EQ(settings.driveLetter, row.driveLetter) << row.row;
        }
        EXPECT_EQ(settings.fileSizeMB, row.fileSizeMB) << row.row;
        EXPECT_EQ(settings.logToFile, row.logToFile) << row.row;
    }
}

// '/' and ':' are the ASCII neighbours of the digits. Zero is the letter an empty argument gives.
// 0xB5 without its top bit is '5', so a test that dropped that bit, or mishandled a negative char,
// would show here.
TEST(RunSettings, OnlyDigitsCancel)
{
    struct CancelCase {
        char driveLetter;
        bool cancels;
    };
    const CancelCase cases[] = {{'0', true}, {'5', true}, {'9', true}, {'/', false}, {':', false},
                                {'d', false}, {'Z', false}, {'*', false}, {0, false}, {'\xB5', false}};
    // The cast prints the code, because zero and bytes above 127 have no readable character.
    for (const CancelCase& row : cases)
        EXPECT_EQ(isCancelDrive(row.driveLetter), row.cancels) << "drive code " << int(row.driveLetter);
}

}  // namespace
