// The RunSystem of a real run: the platform layer's child runner, clocks, machine facts, program
// search and standard streams, and the tidying of a drive after an interrupted orvane.
#include "results/run/session.h"

#include <chrono>
#include <filesystem>

#include "platform/drive_names.h"
#include "platform/program_search.h"
#include "platform/terminal.h"
#include "results/run/scratch_tidy.h"

namespace {

// Drive letter L's directory as orvane finds it ($ORVANE_DRIVES/l on POSIX, L:\ on Windows).
std::string driveDirectoryOf(char letter)
{
    const std::string logical = std::string(1, letter) + ":\\";
    char path[4096];
    return mapDriveName(logical.c_str(), path, sizeof path) ? path : "";
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<std::string> fallbackFolders()
{
    std::vector<std::string> folders;
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (!error)
        folders.push_back(temporary.string());
    folders.push_back(".");
    return folders;
}

}  // namespace

RunSystem platformRunSystem()
{
    installInterruptForwarding();
    RunSystem system;
    system.findProgram = findProgram;
    system.machineFacts = readMachineFacts;
    system.driveFacts = readDriveFacts;
    system.sampleContention = readContentionSample;
    system.contentionBetween = contentionBetween;
    system.driveDirectory = driveDirectoryOf;
    system.localTime = readLocalTime;
    system.secondsNow = steadySeconds;
    system.runChild = runChild;
    system.interruptionSignal = interruptionSignal;
    system.tidyDrive = tidyScratchFile;
    system.messages = commandMessages("run", [](const std::string& text) { return writeWithoutPipeSignal(stderr, text); });
    system.writeOutput = [](const std::string& text) { return writeWithoutPipeSignal(stdout, text); };
    system.diagnosticsOnTerminal = standardErrorIsTerminal();
    system.fallbackFolders = fallbackFolders();
    return system;
}
