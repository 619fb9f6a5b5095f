// Stands in for a Windows shell in the console tests: runs one program in this console as a shell
// runs a command, waits for it, and writes to a report file what a shell knows afterwards: the
// exit status Windows gives it, and the console's input and output modes before and after. It
// ends with the program's status, so the emulator's own exit status can be compared with it.
//
// console_shell REPORT PROGRAM [ARGUMENT...]    (arguments without quotes or spaces of their own)
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// A shell outlives Ctrl-C at its command: the key reaches every process of the console, and the
// shell goes on waiting for the program and then reads its status.
BOOL WINAPI stayForTheStatus(DWORD)
{
    return TRUE;
}

struct ConsoleModes {
    DWORD input = 0;
    DWORD output = 0;
};

ConsoleModes consoleModes()
{
    ConsoleModes modes;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &modes.input))
        modes.input = 0xFFFFFFFF;  // not a console
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &modes.output))
        modes.output = 0xFFFFFFFF;
    return modes;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: console_shell REPORT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    SetConsoleCtrlHandler(stayForTheStatus, TRUE);
    std::string commandLine;
    for (int i = 2; i < argc; ++i) {
        if (i > 2)
            commandLine += ' ';
        commandLine += '"';
        commandLine += argv[i];
        commandLine += '"';
    }

    const ConsoleModes before = consoleModes();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // wine now and then fails to start a process with its internal error (1359: twice in some
    // 1500 starts, both on a busy machine); the shell tries once more before it gives up.
    DWORD startError = 0;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &process)) {
            startError = 0;
            break;
        }
        startError = GetLastError();
        if (startError != ERROR_INTERNAL_ERROR)
            break;
        Sleep(200);
    }
    if (startError != 0) {
        std::fprintf(stderr, "console_shell: cannot start %s: error %lu\n", argv[2], startError);
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    const ConsoleModes after = consoleModes();

    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr)
        return 2;
    std::fprintf(report, "status 0x%08lX\ninput mode 0x%lX 0x%lX\noutput mode 0x%lX 0x%lX\n", status, before.input,
                 after.input, before.output, after.output);
    return std::fclose(report) == 0 ? static_cast<int>(status) : 2;
}
