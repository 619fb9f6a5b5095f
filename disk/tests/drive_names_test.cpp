// Drive-letter names: how they are composed, and which directory each names on this system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "disk/drive_file_names.h"
#include "platform/drive_names.h"

namespace {

// Each expected name has 13 characters, such as d:\ORVANE.$$$ with 3 for the drive part and 10 for
// the file name, so its terminator belongs at index 13, the fourteenth byte.
TEST(DriveFileNames, FourteenByteBuffers)
{
    struct NameCase {
        char driveLetter;
        const char* suffix;
        const char* expected;
    };
    const NameCase cases[] = {
        {'d', scratchFileSuffix, "d:\\ORVANE.$$$"},
        {'D', logFileSuffix, "D:\\ORVANE.LOG"},
        {'*', scratchFileSuffix, "*:\\ORVANE.$$$"},
    };
    for (const NameCase& row : cases) {
        char name[driveFileNameSize];
        // The buffer starts without a zero byte, so the check of name[13] passes only if composing
        // the name wrote the terminator itself.
        std::memset(name, 'x', sizeof name);
        composeDriveFileName(name, row.driveLetter, row.suffix);
        EXPECT_EQ(std::string(name), row.expected);
        EXPECT_EQ(name[13], '\0') << row.expected;
    }

    // An empty first argument gives a zero letter: the name is empty and names no drive.
    char name[driveFileNameSize];
    composeDriveFileName(name, '\0', scratchFileSuffix);
    EXPECT_EQ(std::string(name), "");
}

// One row of the mapping table; row is the label a failed check prints.
struct MappingCase {
    const char* row;
    const char* drives;  // ORVANE_DRIVES, or null for unset
    const char* logicalName;
    const char* expectedPath;  // null: names no drive
};

// '@' and '{' are the codes just before 'A' and just after 'z', so they catch a letter range that
// is one too wide. The byte 0xC3 is negative where char is signed.
const MappingCase mappingCases[] = {
    {"lower-case letter", "/srv/drives", "d:\\ORVANE.$$$", "/srv/drives/d/ORVANE.$$$"},
    {"upper-case letter", "/srv/drives", "D:\\ORVANE.LOG", "/srv/drives/d/ORVANE.LOG"},
    {"unset means /mnt", nullptr, "c:\\ORVANE.$$$", "/mnt/c/ORVANE.$$$"},
    {"empty means /mnt", "", "Z:\\ORVANE.LOG", "/mnt/z/ORVANE.LOG"},
    {"relative directory", "drives", "a:\\ORVANE.$$$", "drives/a/ORVANE.$$$"},
    {"asterisk", "/srv/drives", "*:\\ORVANE.$$$", nullptr},
    {"digit", "/srv/drives", "5:\\ORVANE.$$$", nullptr},
    {"empty name", "/srv/drives", "", nullptr},
    {"byte above 127", "/srv/drives", "\xC3:\\ORVANE.$$$", nullptr},
    {"character before A", "/srv/drives", "@:\\ORVANE.$$$", nullptr},
    {"character after z", "/srv/drives", "{:\\ORVANE.$$$", nullptr},
    {"no colon", "/srv/drives", "d\\ORVANE.$$$", nullptr},
};

TEST(DriveNames, LetterNamesDirectoryUnderOrvaneDrives)
{
    const char* saved = std::getenv("ORVANE_DRIVES");
    // Copied because the setenv and unsetenv calls in the loop may invalidate the pointer getenv
    // returned.
    const std::string savedValue = saved != nullptr ? saved : "";
    for (const MappingCase& row : mappingCases) {
        if (row.drives != nullptr)
            setenv("ORVANE_DRIVES", row.drives, 1);
        else
            unsetenv("ORVANE_DRIVES");
        char path[256];
        const bool mapped = mapDriveName(row.logicalName, path, sizeof path);
        ASSERT_EQ(mapped, row.expectedPath != nullptr) << row.row;
        // The assertion above has already matched mapped to expectedPath, so expectedPath is not
        // null here; path is read only after a successful mapping.
        if (mapped) {
            EXPECT_EQ(std::string(path), row.expectedPath) << row.row;
        }
    }
    if (saved != nullptr)
        setenv("ORVANE_DRIVES", savedValue.c_str(), 1);
    else
        unsetenv("ORVANE_DRIVES");
}

TEST(DriveNames, PathThatDoesNotFitNamesNoDrive)
{
    setenv("ORVANE_DRIVES", "/srv/drives", 1);
    // sizeof counts the literal's terminator: 24 characters and the zero make 25 bytes, the
    // smallest buffer that fits.
    char exact[sizeof "/srv/drives/d/ORVANE.$$$"];
    EXPECT_TRUE(mapDriveName("d:\\ORVANE.$$$", exact, sizeof exact));
    // With 24 bytes the characters would fit but not the terminator, and the mapping must refuse
    // rather than cut the path.
    EXPECT_FALSE(mapDriveName("d:\\ORVANE.$$$", exact, sizeof exact - 1));
    unsetenv("ORVANE_DRIVES");
}

}  // namespace
