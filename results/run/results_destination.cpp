// Each fallback file is made new, never opened through a name that exists: the fallback names
// can be foreseen, and a folder such as /tmp is everyone's.
#include "results/run/results_destination.h"

#include <cstring>

#include "results/run/io_result.h"
#include "results/run/results_name.h"

namespace {

IoResult writeAndCommit(ReplacementFile& file, const std::string& text)
{
    return writeReplacement(file, text) ? ioDone() : ioFailed();
}

}  // namespace

bool openResults(const std::string& path, const std::string& stem, const std::vector<PlannedBuild>& builds,
                 const RunSystem& system, ReplacementFile& results)
{
    // No path was given, so the file takes a new name derived from stem and no existing file is
    // replaced. The comparison with the programs below is needed only for a path the user chose.
    if (path.empty()) {
        const IoResult opened = openNumberedNewFile(results, "", stem);
        if (opened.done)
            return true;
        say(system.messages, "cannot write " + stem + ".json in the current folder: " + std::strerror(opened.error));
        return false;
    }
    // Checked before the file is opened for replacement, because committing the results there
    // would overwrite a program that is about to be run. The files are compared, not just the
    // spelling of their paths.
    for (const PlannedBuild& build : builds)
        if (sameExistingFile(path, build.path)) {
            say(system.messages, "the results file " + path + " is the program " + build.buildName + "; name another file");
            return false;
        }
    const IoResult opened = openReplacement(results, path) ? ioDone() : ioFailed();
    if (!opened.done) {
        // An interruption can also make the opening fail, so it is asked about first; otherwise
        // the user would be told of a write error.
        if (system.interruptionSignal() != 0)
            say(system.messages, "interrupted while opening " + path + "; nothing was run");
        else
            say(system.messages, "cannot write " + path + ": " + std::strerror(opened.error));
        return false;
    }
    return true;
}

Saved saveResults(const std::string& text, bool toStandardOutput, ReplacementFile& results, const std::string& stem,
                  int runs, const RunSystem& system)
{
    const IoResult asAsked = toStandardOutput ? writeThrough(system.writeOutput, text) : writeAndCommit(results, text);
    // The path stays empty for standard output, which is how savedLine tells the two destinations
    // of AsAsked apart.
    if (asAsked.done)
        return {SavedAt::AsAsked, toStandardOutput ? "" : results.finalPath};
    // The first failure is put into words once, and each message below starts with it, so the user
    // learns why the results are not where they were asked for.
    const std::string failed = "cannot write " +
                               (toStandardOutput ? std::string("the results to standard output") : results.finalPath) +
                               ": " + reasonOf(asAsked);
    // Folders are tried in the order given. One that cannot take a new file, or fails while the
    // text is written or committed, is passed over for the next, each time with a fresh
    // ReplacementFile.
    for (const std::string& folder : system.fallbackFolders) {
        ReplacementFile fallback;
        if (!openNumberedNewFile(fallback, folder, stem).done)
            continue;
        // The name is read back from the opened file, since the numbering may have made it differ
        // from stem.json.
        const std::string fallbackPath = fallback.finalPath;
        if (writeAndCommit(fallback, text).done) {
            say(system.messages, failed + "; the results are in " + fallbackPath);
            return {SavedAt::Fallback, fallbackPath};
        }
    }
    const std::string noFile = ", nor a file in the temporary or current folder";
    const std::string lost = std::to_string(runs) + (runs == 1 ? " run is" : " runs are") + " lost";
    // Standard output is the last resort, and is skipped when it was the destination that already
    // failed.
    if (!toStandardOutput) {
        const IoResult onStandardOutput = writeThrough(system.writeOutput, text);
        if (onStandardOutput.done) {
            say(system.messages, failed + noFile + "; the results follow on standard output");
            return {SavedAt::StandardOutput, ""};
        }
        say(system.messages,
            failed + noFile + ", nor standard output (" + reasonOf(onStandardOutput) + "): nothing could be saved; the " + lost);
        // A default Saved has Nowhere and no path, which savedLine reports as none saved.
        return {};
    }
    say(system.messages, failed + noFile + ": nothing could be saved; the " + lost);
    return {};
}

std::string savedLine(const Saved& saved)
{
    switch (saved.at) {
    case SavedAt::AsAsked:
        return saved.path.empty() ? "standard output" : saved.path;
    case SavedAt::Fallback:
        return saved.path;
    case SavedAt::StandardOutput:
        return "(standard output above)";
    case SavedAt::Nowhere:
        break;
    }
    return "none saved";
}
