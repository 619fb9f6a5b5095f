// The least console program that leaves Ctrl-C to the system: no control handler, nothing but a
// wait. Windows ends such a program with STATUS_CONTROL_C_EXIT (0xC000013A); the console test runs
// it to show what the emulator does instead, beside veskar, which leaves Ctrl-C to the system too.
#include <windows.h>

#include <cstdio>

int main()
{
    std::printf("waiting for Ctrl-C\n");
    Sleep(30000);
    return 2;
}
