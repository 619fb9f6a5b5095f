// The Windows programs on a console, under wine64 on a pseudo-terminal: what a person at the
// console sees, and what a shell gets back. Started on a terminal, wine gives a program a console
// that reads keys one at a time, and a Ctrl-C typed there reaches every process of the console.
//
// Every program runs under console_shell, which stands in for a Windows shell: it reports the exit
// status Windows gives the program and the console's modes before and after, and ends with that
// status. wine64's own exit status is its low byte, all a Linux parent can learn of it (58 for
// STATUS_CONTROL_C_EXIT, 0xC000013A).
//
// The test binary runs on Linux; CTest names the program under test, the helpers and a drive
// letter through the environment (testing/windows/CMakeLists.txt), and picks the suite with
// --gtest_filter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <regex>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <vector>

#include "testing/pty_runner.h"
#include "testing/test_directory.h"

namespace {

constexpr unsigned long controlCExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT
constexpr int startTimeoutMs = 30000;               // a cold wine starts its server first
constexpr int keyTimeoutMs = 10000;

std::string setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A Linux path as a Windows program names it: wine maps the root to drive Z:.
std::string windowsPath(const std::string& path)
{
    std::string text = "Z:" + path;
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

// What the console shows. wine's console draws text through terminal control sequences (the
// cursor hidden around every character, a blank as a cursor move to the right), so the screen is
// read back as the text it shows. wine rings no bell: it traces each one on its console debug
// channel instead, and that trace, like a BEL byte, counts as one bell.
struct Shown {
    std::string text;
    int bells = 0;
};

Shown shownOf(const std::string& screen)
{
    static const std::regex bellTrace("[0-9a-f]+:fixme:console:write_console beep\r?\n");
    static const std::regex otherTrace("[0-9a-f]+:(fixme|err|warn):[^\n]*\n");
    Shown shown;
    const std::string untraced = std::regex_replace(screen, bellTrace, "\a");
    const std::string text = std::regex_replace(untraced, otherTrace, "");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\a') {
            ++shown.bells;
        } else if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7e))
                ++end;
            if (end < text.size() && text[end] == 'C') {
                const std::string count = text.substr(i + 2, end - i - 2);
                shown.text.append(count.empty() ? 1 : std::stoul(count), ' ');
            }
            i = end;
        } else if (c == '\x1b' && i + 1 < text.size() && text[i + 1] == ']') {
            // A window title: up to its BEL or string terminator, neither of them a bell.
            std::size_t end = i + 2;
            while (end < text.size() && text[end] != '\a' && text[end] != '\x1b')
                ++end;
            i = end < text.size() && text[end] == '\x1b' ? end + 1 : end;
        } else if (c == '\x1b') {
            ++i;
        } else if (c != '\r') {
            shown.text += c;
        }
    }
    return shown;
}

// What console_shell wrote: the status as Windows gives it and the console's modes.
struct ShellReport {
    bool written = false;
    unsigned long status = 0;
    unsigned long inputBefore = 0, inputAfter = 0, outputBefore = 0, outputAfter = 0;
};

ShellReport readShellReport(const std::string& path)
{
    ShellReport report;
    const std::string text = readWholeFile(path);
    report.written = std::sscanf(text.c_str(), "status 0x%lx input mode 0x%lx 0x%lx output mode 0x%lx 0x%lx",
                                 &report.status, &report.inputBefore, &report.inputAfter, &report.outputBefore,
                                 &report.outputAfter) == 5;
    return report;
}

std::string hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", value);
    return text;
}

bool terminalEchoes(const PtyProgram& program)
{
    termios settings{};
    return tcgetattr(program.slaveFd, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

bool terminalIsCooked(const PtyProgram& program)
{
    termios settings{};
    return tcgetattr(program.slaveFd, &settings) == 0 && (settings.c_lflag & ICANON) != 0 &&
           (settings.c_lflag & ECHO) != 0;
}

struct SessionProcess {
    int pid = 0;
    std::string name;
    char state = 0;
    long threads = 0;
    std::string waits;  // where each thread waits in the kernel
};

// Every process of a session: the program, and all that wine started for it.
std::vector<SessionProcess> processesOf(pid_t session)
{
    std::vector<SessionProcess> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = readWholeFile(entry.path().string() + "/stat");
        const std::size_t nameStart = stat.find('(');
        const std::size_t nameEnd = stat.rfind(')');
        SessionProcess process;
        int parent = 0, group = 0, itsSession = 0;
        if (nameStart == std::string::npos || nameEnd == std::string::npos ||
            std::sscanf(stat.c_str() + nameEnd + 1, " %c %d %d %d", &process.state, &parent, &group, &itsSession) != 4 ||
            itsSession != session)
            continue;
        process.pid = std::stoi(name);
        process.name = stat.substr(nameStart + 1, nameEnd - nameStart - 1);
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(entry.path() / "task", error)) {
            ++process.threads;
            process.waits += " " + readWholeFile(task.path().string() + "/wchan");
        }
        found.push_back(process);
    }
    return found;
}

std::string describe(const std::vector<SessionProcess>& processes)
{
    std::string text;
    for (const SessionProcess& process : processes)
        text += std::to_string(process.pid) + " " + process.name + " " + process.state + " " +
                std::to_string(process.threads) + " threads, waiting in" + process.waits + "\n";
    return text;
}

// wine now and then deadlocks ending a process from the thread that runs a console control
// handler while the main thread still runs: the main thread is gone, so the process shows as a
// zombie, and the ending thread waits for ever on a lock the main thread held. orvane's handlers
// end the main thread first and so avoid it; wine's own ending of a program that leaves Ctrl-C to
// the system (veskar, the least program) still deadlocked in 2 of 480 Ctrl-Cs. It is recognised by
// that shape, which none of our programs has otherwise: a zombie leader with a thread alive.
bool wineDeadlockedEnding(const std::vector<SessionProcess>& processes)
{
    for (const SessionProcess& process : processes)
        if (process.state == 'Z' && process.threads > 1)
            return true;
    return false;
}

std::vector<std::string> filesIn(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

const std::string promptText = "Enter drive letter to test, or a number to cancel\n";

// One program run in console_shell on a pseudo-terminal, with a drive letter mapped to a folder of
// its own in the wine prefix's dosdevices/.
class ConsoleRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"CONSOLE_TEST_WINE", "WINEPREFIX", "CONSOLE_TEST_SHELL", "CONSOLE_TEST_PROGRAM"})
            ASSERT_FALSE(setting(name).empty()) << name << " is not set";
        drive = work.path + "/drive";
        std::filesystem::create_directory(drive);
        const std::string letter = setting("CONSOLE_TEST_LETTER");
        if (!letter.empty()) {
            driveLetter = letter[0];
            mapping = setting("WINEPREFIX") + "/dosdevices/" + driveLetter + ":";
            std::filesystem::remove(mapping);
            std::filesystem::create_directory_symlink(drive, mapping);
        }
    }

    void TearDown() override
    {
        if (!mapping.empty())
            std::filesystem::remove(mapping);
    }

    // Standard input: the console, /dev/null (at its end from the start), or a pipe that stays
    // silent (a FIFO the program holds open for writing itself, so no end ever comes).
    enum class Input { Console, AtEnd, SilentPipe };

    PtyProgram startInShell(const std::string& program, const std::vector<std::string>& arguments,
                            Input input = Input::Console)
    {
        reportPath = work.path + "/shell-report.txt";
        std::filesystem::remove(reportPath);
        std::vector<std::string> words{setting("CONSOLE_TEST_WINE"), setting("CONSOLE_TEST_SHELL"),
                                       windowsPath(reportPath), windowsPath(program)};
        words.insert(words.end(), arguments.begin(), arguments.end());
        const std::vector<std::pair<std::string, std::string>> environment{
            {"WINEPREFIX", setting("WINEPREFIX")}, {"WINEDEBUG", "-all,fixme+console"}};
        if (input == Input::Console)
            return startOnPty(words.front(), {words.begin() + 1, words.end()}, environment);
        std::string source = "/dev/null";
        if (input == Input::SilentPipe) {
            source = work.path + "/silent-pipe";
            if (mkfifo(source.c_str(), 0600) != 0)
                ADD_FAILURE() << "mkfifo " << source;
        }
        words.insert(words.begin(), {"-c", "exec \"$@\" <>\"$0\"", source});
        return startOnPty("/bin/sh", words, environment);
    }

    // Waits until the console shows `text` and `bells` bells in all.
    bool awaitShown(PtyProgram& program, const std::string& text, int bells, int timeoutMs = keyTimeoutMs)
    {
        return readUntil(
            program,
            [&] {
                const Shown shown = shownOf(program.screen);
                return shown.text.find(text) != std::string::npos && shown.bells >= bells;
            },
            timeoutMs);
    }

    // The prompt is up: its text and first bell are shown, and its first read has reached wine's
    // console. That console leaves the terminal in line mode with echo until a program reads from
    // it, so a key typed between the bell and that read would be echoed by the Linux terminal,
    // which no Windows console does. A person does not type that fast; the test waits for it.
    bool awaitPrompt(PtyProgram& program)
    {
        return awaitShown(program, promptText, 1, startTimeoutMs) &&
               readUntil(program, [&] { return !terminalEchoes(program); }, keyTimeoutMs);
    }

    // Types Ctrl-C and waits for the end: wine64's status, -1 when it did not end. When wine
    // deadlocked ending the program, its processes are killed and `wineDeadlocked` is set.
    int endByCtrlC(PtyProgram& program, bool& wineDeadlocked)
    {
        typeKeys(program, "\x03");
        const int status = awaitPtyExit(program, 10000);
        wineDeadlocked = false;
        if (status != stillRunning)
            return status;
        const std::vector<SessionProcess> left = processesOf(program.pid);
        wineDeadlocked = wineDeadlockedEnding(left);
        kill(-program.pid, SIGKILL);
        int ignored = 0;
        waitpid(program.pid, &ignored, 0);
        if (wineDeadlocked)
            std::printf("wine deadlocked ending the program after Ctrl-C; the case runs once more\n%s",
                        describe(left).c_str());
        else
            ADD_FAILURE() << "not ended 10 seconds after Ctrl-C; left in its session:\n" << describe(left);
        return -1;
    }

    // Runs a case that ends by Ctrl-C (it returns true when wine deadlocked), once more after a
    // deadlock of wine's: twice in a row would be far too unlikely to be wine's alone.
    template <typename Case>
    void withOneRetryForWine(const char* row, Case&& runCase)
    {
        if (runCase() && runCase())
            ADD_FAILURE() << row << ": wine deadlocked ending the program twice in a row";
    }

    // The program's status as the shell saw it and as wine64 gave it, and the console's modes.
    void expectEnding(int wineStatus, unsigned long windowsStatus, const std::string& row)
    {
        EXPECT_EQ(wineStatus, static_cast<int>(windowsStatus & 0xFF))
            << row << ": wine64 gives the low byte of the Windows status";
        const ShellReport report = readShellReport(reportPath);
        ASSERT_TRUE(report.written) << row << ": console_shell wrote no report";
        EXPECT_EQ(hex(report.status), hex(windowsStatus)) << row << ": the status a Windows shell sees";
        EXPECT_EQ(hex(report.inputAfter), hex(report.inputBefore)) << row << ": the console's input mode";
        EXPECT_EQ(hex(report.outputAfter), hex(report.outputBefore)) << row << ": the console's output mode";
    }

    TestDirectory work;
    std::string drive;
    char driveLetter = 0;
    std::string mapping;
    std::string reportPath;
};

using OrvaneConsole = ConsoleRun;

TEST_F(OrvaneConsole, RefusedKeysRingAgainWithoutEcho)
{
    // The characters just outside the digits and letters, keys without a character, and others.
    struct KeyCase {
        const char* row;
        std::string keys;  // as the terminal sends them
    };
    const KeyCase cases[] = {
        {"'/' below the digits", "/"},
        {"':' above the digits", ":"},
        {"'@' below the capitals", "@"},
        {"'[' above the capitals", "["},
        {"'`' below the small letters", "`"},
        {"'{' above the small letters", "{"},
        {"space", " "},
        {"Enter", "\r"},
        {"Backspace", "\x7f"},
        {"Escape", "\x1b"},
        {"an arrow key, which has no character", "\x1b[A"},
        {"a letter outside ASCII", "\xc3\xa4"},
    };
    PtyProgram program = startInShell(setting("CONSOLE_TEST_PROGRAM"), {});
    ASSERT_TRUE(awaitPrompt(program)) << program.screen;
    const std::string atPrompt = shownOf(program.screen).text;
    int bells = 1;
    for (const KeyCase& row : cases) {
        typeKeys(program, row.keys);
        ASSERT_TRUE(awaitShown(program, atPrompt, bells + 1)) << row.row << ": refused without a bell\n"
                                                               << shownOf(program.screen).text;
        ++bells;
        EXPECT_EQ(shownOf(program.screen).text, atPrompt) << row.row << ": the key was echoed";
    }
    typeKeys(program, "5");
    const int status = finishPtyProgram(program, 20);
    expectEnding(status, 1, "a digit cancels");
    const Shown shown = shownOf(program.screen);
    EXPECT_EQ(shown.text, atPrompt) << "nothing after a digit, not even its echo";
    EXPECT_EQ(shown.bells, bells) << "no bell after the accepted key";
    EXPECT_TRUE(terminalIsCooked(program)) << "the terminal's settings after wine has ended";
    EXPECT_TRUE(filesIn(drive).empty());
}

TEST_F(OrvaneConsole, LetterStartsARunOnTheMappedDrive)
{
    PtyProgram program = startInShell(setting("CONSOLE_TEST_PROGRAM"), {});
    ASSERT_TRUE(awaitPrompt(program)) << program.screen;
    typeKeys(program, std::string(1, driveLetter));
    const int status = finishPtyProgram(program, 60);
    expectEnding(status, 0, "a completed run");

    const Shown shown = shownOf(program.screen);
    const std::string opening = promptText + "\nStarting Disk tests...\n";
    EXPECT_NE(shown.text.find(opening), std::string::npos) << "the letter must not be echoed:\n" << shown.text;
    const std::string heading = std::string("DISK I/O results for 2 MB file on drive ") +
                                static_cast<char>(driveLetter - 'a' + 'A');
    EXPECT_NE(shown.text.find(heading), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find("Total transfer rate was:"), std::string::npos) << shown.text;
    EXPECT_EQ(shown.bells, 1);
    EXPECT_TRUE(filesIn(drive).empty()) << "a console run leaves nothing on the drive";
}

TEST_F(OrvaneConsole, EndOfInputCancels)
{
    PtyProgram program = startInShell(setting("CONSOLE_TEST_PROGRAM"), {}, Input::AtEnd);
    const int status = finishPtyProgram(program, 20);
    expectEnding(status, 1, "end of input");
    const Shown shown = shownOf(program.screen);
    EXPECT_NE(shown.text.find(promptText + "\nNO KEY COULD BE READ, TEST CANCELLED...\n"), std::string::npos)
        << shown.text;
    EXPECT_EQ(shown.bells, 1);
}

TEST_F(OrvaneConsole, CtrlCAtThePrompt)
{
    struct PromptCase {
        const char* row;
        Input input;
        const char* shownAfter;  // what the console shows after the prompt
    };
    const PromptCase cases[] = {
        {"keys from the console", Input::Console, ""},
        // Nothing reads the console, so wine leaves the Linux terminal in line mode, which echoes
        // the key as it sends the interrupt.
        {"keys from a silent pipe", Input::SilentPipe, "^C"},
    };
    for (const PromptCase& row : cases)
        withOneRetryForWine(row.row, [&] {
            std::filesystem::remove(work.path + "/silent-pipe");
            PtyProgram program = startInShell(setting("CONSOLE_TEST_PROGRAM"), {}, row.input);
            const bool prompted = row.input == Input::Console ? awaitPrompt(program)
                                                              : awaitShown(program, promptText, 1, startTimeoutMs);
            EXPECT_TRUE(prompted) << row.row << ":\n" << program.screen;
            const std::string atPrompt = shownOf(program.screen).text;
            bool wineDeadlocked = false;
            const int status = endByCtrlC(program, wineDeadlocked);
            if (wineDeadlocked)
                return true;
            expectEnding(status, controlCExit, row.row);
            EXPECT_EQ(shownOf(program.screen).text, atPrompt + row.shownAfter) << row.row;
            EXPECT_TRUE(terminalIsCooked(program)) << row.row << ": the terminal's settings after wine has ended";
            return false;
        });
    EXPECT_TRUE(filesIn(drive).empty());
}

TEST_F(OrvaneConsole, CtrlCDuringARun)
{
    withOneRetryForWine("Ctrl-C during a run", [&] {
        PtyProgram program = startInShell(setting("CONSOLE_TEST_PROGRAM"), {});
        EXPECT_TRUE(awaitPrompt(program)) << program.screen;
        typeKeys(program, std::string(1, driveLetter));
        const std::string scratch = drive + "/ORVANE.$$$";
        EXPECT_TRUE(readUntil(program, [&] { return std::filesystem::exists(scratch); }, keyTimeoutMs))
            << "no scratch file\n"
            << shownOf(program.screen).text;
        bool wineDeadlocked = false;
        const int status = endByCtrlC(program, wineDeadlocked);
        if (wineDeadlocked)
            return true;
        expectEnding(status, controlCExit, "Ctrl-C during a run");
        EXPECT_EQ(shownOf(program.screen).text.find("DISK I/O results"), std::string::npos) << "the run went on";
        EXPECT_TRUE(filesIn(drive).empty()) << "the scratch file must be gone";
        return false;
    });
}

// The file exists from the open on, and must go however soon after that Ctrl-C comes. Each try
// is a 1 MB run from the command line, interrupted as soon as its first scratch file is seen.
TEST_F(OrvaneConsole, CtrlCTheMomentTheScratchFileAppears)
{
    const int tries = 10;
    const std::string scratch = drive + "/ORVANE.$$$";
    for (int trial = 1; trial <= tries && !HasFailure(); ++trial) {
        const std::string row = "try " + std::to_string(trial);
        withOneRetryForWine(row.c_str(), [&] {
            std::filesystem::remove(scratch);
            PtyProgram program =
                startInShell(setting("CONSOLE_TEST_PROGRAM"), {std::string(1, driveLetter), "1", "0"});
            EXPECT_TRUE(readUntil(program, [&] { return std::filesystem::exists(scratch); }, startTimeoutMs))
                << row << ": no scratch file\n"
                << shownOf(program.screen).text;
            bool wineDeadlocked = false;
            const int status = endByCtrlC(program, wineDeadlocked);
            if (wineDeadlocked)
                return true;
            expectEnding(status, controlCExit, row);
            EXPECT_TRUE(filesIn(drive).empty()) << row << ": the scratch file was left";
            return false;
        });
    }
}

// veskar leaves Ctrl-C to the system, so it must end exactly as the least program that does.
using VeskarConsole = ConsoleRun;

TEST_F(VeskarConsole, CtrlCEndsItAsItEndsAProgramWithoutAHandler)
{
    struct Ending {
        int wineStatus = -1;
        ShellReport report;
        std::string shown;
    };
    const auto interrupted = [&](const std::string& program, const std::string& running) {
        Ending ending;
        withOneRetryForWine(program.c_str(), [&] {
            PtyProgram started = startInShell(program, {});
            EXPECT_TRUE(awaitShown(started, running, 0, startTimeoutMs)) << program << ":\n" << started.screen;
            bool wineDeadlocked = false;
            ending.wineStatus = endByCtrlC(started, wineDeadlocked);
            ending.report = readShellReport(reportPath);
            ending.shown = shownOf(started.screen).text;
            return wineDeadlocked;
        });
        return ending;
    };
    const Ending unhandled = interrupted(setting("CONSOLE_TEST_UNHANDLED"), "waiting for Ctrl-C");
    const Ending veskar = interrupted(setting("CONSOLE_TEST_PROGRAM"), "Executing");
    ASSERT_TRUE(unhandled.report.written && veskar.report.written)
        << "the least program:\n" << unhandled.shown << "\nveskar:\n" << veskar.shown;
    EXPECT_EQ(hex(veskar.report.status), hex(unhandled.report.status));
    EXPECT_EQ(veskar.wineStatus, unhandled.wineStatus);
    EXPECT_EQ(veskar.shown.find("Total"), std::string::npos) << "the run went on:\n" << veskar.shown;
    EXPECT_EQ(hex(veskar.report.inputAfter), hex(veskar.report.inputBefore));
}

// Windows ends a program that leaves Ctrl-C to the system with STATUS_CONTROL_C_EXIT. wine 8 ends
// it with 0, a cancel that a shell takes for success; that is why orvane ends itself with the
// Windows status at its prompt as during a run. Should wine change, the README's Windows section
// says what it measured and must be told.
using UnhandledCtrlC = ConsoleRun;

TEST_F(UnhandledCtrlC, WineEndsItWithStatusZero)
{
    withOneRetryForWine("the least program", [&] {
        PtyProgram program = startInShell(setting("CONSOLE_TEST_PROGRAM"), {});
        EXPECT_TRUE(awaitShown(program, "waiting for Ctrl-C", 0, startTimeoutMs)) << program.screen;
        bool wineDeadlocked = false;
        const int status = endByCtrlC(program, wineDeadlocked);
        if (wineDeadlocked)
            return true;
        const ShellReport report = readShellReport(reportPath);
        EXPECT_TRUE(report.written);
        EXPECT_EQ(hex(report.status), hex(0)) << "Windows gives " << hex(controlCExit) << "; this wine no longer gives 0";
        EXPECT_EQ(status, 0);
        return false;
    });
}

// benchlog run hands Ctrl-C to nobody on Windows: the key reaches the running child itself, and
// benchlog waits for it, writes what it collected and ends with its documented status, 130.
using BenchlogRunConsole = ConsoleRun;

TEST_F(BenchlogRunConsole, CtrlCStopsTheChildAndWritesTheResults)
{
    const std::string results = work.path + "/results.json";
    const std::string scratch = drive + "/ORVANE.$$$";
    withOneRetryForWine("benchlog run", [&] {
        std::filesystem::remove(results);
        std::filesystem::remove(scratch);
        PtyProgram program = startInShell(setting("CONSOLE_TEST_PROGRAM"),
                                          {"run", "--repeat", "2", "--size", "1", "--drive",
                                           std::string(1, driveLetter), "--programs", "orvane", "-o",
                                           windowsPath(results)});
        EXPECT_TRUE(readUntil(program, [&] { return std::filesystem::exists(scratch); }, startTimeoutMs))
            << "orvane never made its scratch file\n"
            << shownOf(program.screen).text;
        bool wineDeadlocked = false;
        const int status = endByCtrlC(program, wineDeadlocked);
        if (wineDeadlocked)
            return true;
        expectEnding(status, 130, "benchlog run and Ctrl-C");

        const std::string shown = shownOf(program.screen).text;
        // The run Ctrl-C cut short is recorded, but not counted as done.
        EXPECT_NE(shown.find("benchlog run: interrupted; 0 of 2 runs done"), std::string::npos) << shown;
        const std::string document = readWholeFile(results);
        EXPECT_NE(document.find("\"interrupted\": true"), std::string::npos) << document;
        // The child ended by Ctrl-C, not at the end of its run: recorded as interrupted, as SIGINT
        // is on POSIX, not as the Windows status read as a signed number.
        EXPECT_NE(document.find("\"exit_status\": null"), std::string::npos) << document;
        EXPECT_NE(document.find("\"signal\": 2"), std::string::npos) << document;
        EXPECT_NE(document.find("\"message\": \"interrupted (ended by signal 2)\""), std::string::npos) << document;
        EXPECT_EQ(document.find(std::to_string(static_cast<int>(controlCExit))), std::string::npos) << document;
        EXPECT_TRUE(filesIn(drive).empty()) << "no scratch file and no log";
        return false;
    });
}

}  // namespace
