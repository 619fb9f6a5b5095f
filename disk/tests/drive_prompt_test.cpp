// Which keys the drive prompt accepts: letters and digits of the 7-bit character set only.
#include <gtest/gtest.h>

#include "disk/drive_prompt.h"

namespace {

TEST(DrivePrompt, AcceptsLettersAndDigitsOnly)
{
    struct KeyCase {
        int key;
        bool accepted;
    };
    const KeyCase cases[] = {
        {'A', true},  {'Z', true},  {'a', true},   {'z', true},   {'0', true},  {'9', true},
        {'@', false}, {'[', false}, {'`', false},  {'{', false},  {'/', false}, {':', false},
        {'#', false}, {' ', false}, {'\r', false}, {'\n', false}, {27, false},  {0, false},
        {127, false}, {128, false}, {0xC4, false}, {0xE4, false}, {255, false},
    };
    for (const KeyCase& row : cases)
        EXPECT_EQ(isDriveKey(row.key), row.accepted) << "key code " << row.key;
}

}  // namespace
