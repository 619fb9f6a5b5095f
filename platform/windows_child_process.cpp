// Windows child processes: CreateProcess with the child's output in inheritable temporary files
// that delete themselves when closed. Ctrl-C reaches every process of the console, the child
// included, so benchlog only notes it and waits for the child to end. Windows does not count a
// process's device blocks, so the block counts stay unknown (-1).
#include "platform/child_process.h"
#include "platform/exit_code_ending.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <utility>

namespace {

// Zero until a console event arrives, then the number of the latest signal. The handler writes it
// on a thread of its own, hence the interlocked exchange. Nothing here sets it back to zero, so
// after one interruption runChild starts no further child.
volatile LONG receivedSignal = 0;

BOOL WINAPI noteInterruption(DWORD event)
{
    // For Ctrl-C and Ctrl-Break, TRUE keeps the system's default handler, which would end this
    // process, from running, so the wait in runChild goes on.
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        InterlockedExchange(&receivedSignal, event == CTRL_C_EVENT ? SIGINT : SIGTERM);
        return TRUE;
    }
    return FALSE;
}

// One argument as the C runtime's command-line parser reads it back.
std::string quoted(const std::string& argument)
{
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: there they are doubled and one more escapes
        // the quote, so a\"b becomes "a\\\"b". Before any other character they stay as they are.
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, '\\');
    return text + "\"";
}

HANDLE temporaryFile()
{
    char directory[MAX_PATH];
    char path[MAX_PATH];
    if (GetTempPathA(sizeof directory, directory) == 0 || GetTempFileNameA(directory, "blg", 0, path) == 0)
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // GetTempFileNameA, called with 0, has already made the empty file to reserve its name, so
    // this open must accept an existing one.
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

KeptOutput readKept(HANDLE file)
{
    // The child wrote through an inherited handle to the same open file and so moved the shared
    // position; without the rewind, reading would begin where its output ended.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    return keepHeadAndTail([file](char* buffer, std::size_t size) -> std::size_t {
        DWORD got = 0;
        // A failed read counts as the end of the output.
        return ReadFile(file, buffer, static_cast<DWORD>(size), &got, nullptr) ? got : 0;
    });
}

double secondsOf(const FILETIME& time)
{
    // A FILETIME counts steps of 100 nanoseconds in two halves: 25,000,000 of them are 2.5
    // seconds.
    ULARGE_INTEGER ticks;
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    return static_cast<double>(ticks.QuadPart) / 1e7;
}

}  // namespace

ChildEnding runChild(const std::string& programPath, const std::vector<std::string>& arguments)
{
    ChildEnding ending;
    const HANDLE output = temporaryFile();
    const HANDLE errors = temporaryFile();
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                     OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE || errors == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) {
        ending.startError = "no temporary file for the output";
        for (HANDLE handle : {output, errors, input})
            if (handle != INVALID_HANDLE_VALUE)
                CloseHandle(handle);
        return ending;
    }

    std::string commandLine = quoted(programPath);
    for (const std::string& argument : arguments) {
        commandLine += ' ';
        commandLine += quoted(argument);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    PROCESS_INFORMATION process{};
    if (receivedSignal != 0) {
        ending.startError = "interrupted before it started";  // the user wants no further run
    } else if (!CreateProcessA(programPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ending.startError = "CreateProcess failed with error " + std::to_string(GetLastError());
    } else {
        ending.started = true;
        // The wait has no time limit. Output goes to files, not pipes, so a child that writes a
        // lot cannot block on a reader that is waiting here.
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        readExitCode(ending, status);
        FILETIME created, exited, kernel, user;
        if (GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user)) {
            ending.userSeconds = secondsOf(user);
            ending.systemSeconds = secondsOf(kernel);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        KeptOutput kept = readKept(output);
        ending.standardOutput = std::move(kept.text);
        ending.standardOutputCut = kept.bytesCut;
        kept = readKept(errors);
        ending.standardError = std::move(kept.text);
        ending.standardErrorCut = kept.bytesCut;
    }
    // Closing the handles lets the system delete the temporary files, so both texts have to be
    // read before this point.
    CloseHandle(input);
    CloseHandle(output);
    CloseHandle(errors);
    return ending;
}

void installInterruptForwarding()
{
    SetConsoleCtrlHandler(noteInterruption, TRUE);
}

int interruptionSignal()
{
    return static_cast<int>(receivedSignal);
}

int statusForInterruption(int signalNumber)
{
    // The shell's convention for a program ended by a signal: SIGINT (2) gives 130, SIGTERM (15)
    // gives 143.
    return 128 + signalNumber;
}

// A console stream raises no signal when its reader is gone; a failed write is simply false.
bool writeWithoutPipeSignal(std::FILE* stream, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}
