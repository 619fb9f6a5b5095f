// The keyboard is put back as it was before anything else is printed, on both ways out.
#include "disk/drive_prompt.h"

#include "disk/print_status.h"
#include "platform/keyboard.h"

bool isDriveKey(int key)
{
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9');
}

int promptDrive()
{
    printStatus("\nEnter drive letter to test, or a number to cancel\n");
    startKeyReading();
    int key = -1;
    do {
        printStatus("\a");
        key = readKey();
    } while (key >= 0 && !isDriveKey(key));
    stopKeyReading();
    if (key < 0)
        printStatus("\nNO KEY COULD BE READ, TEST CANCELLED...\n");
    return key;
}
