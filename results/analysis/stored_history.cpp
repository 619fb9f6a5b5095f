#include "results/analysis/stored_history.h"

#include "results/analysis/history_session.h"
#include "results/history/content_hash.h"
#include "results/history/session_store.h"
#include "results/report/document_reader.h"
#include "results/report/open_input.h"

namespace {

// The newest sessions of the class that compare learns the drift from: a series' drift of the
// last months, not of years ago, and a bounded read of a store of any size.
constexpr std::size_t storeHistorySessions = 50;

bool comparedBuild(const CompareSide& side, const Report& run)
{
    const auto builds = side.buildsOf.find(run.program);
    return builds != side.buildsOf.end() && builds->second.count(run.build) > 0;
}

}  // namespace

bool historyFromStore(const std::string& location, const std::string& basePath, const std::string& newPath,
                      const CompareSide& base, const CompareSide& fresh, std::vector<HistorySession>& history,
                      std::size_t& sessions, std::string& problem)
{
    // BASE read once: its bytes name it among the store's sessions, and their scan its class.
    std::string baseBytes;
    ScannedResults scanned;
    bool isResults = basePath != "-" && readWholeInput(basePath, baseBytes, problem);
    if (isResults) {
        std::FILE* baseFile = streamOfBytes(baseBytes, problem);
        isResults = baseFile != nullptr && scanResultsFile(baseFile, scanned, problem);
        if (baseFile != nullptr)
            std::fclose(baseFile);
    }
    if (!isResults) {
        problem = "a store as --history takes the series of BASE's machine, so BASE must be a results file of "
                  "benchlog run" + (problem.empty() ? std::string() : " (" + problem + ")");
        return false;
    }
    std::vector<std::string> leftOut = {contentHash(baseBytes)};
    std::string newBytes;
    std::string unread;  // NEW unreadable here is told by compare's own reading of it
    if (newPath != "-" && readWholeInput(newPath, newBytes, unread))
        leftOut.push_back(contentHash(newBytes));
    StoreError error;
    const std::unique_ptr<SessionStore> store = openStore(location, StoreAccess::Read, error);
    if (store == nullptr) {
        problem = error.message;
        return false;
    }
    sessions = 0;
    std::vector<HistorySession> newestFirst;
    const bool read = store->sessionsOfClass(machineClassText(scanned), leftOut, storeHistorySessions,
                                             [&](const StoredResults& stored) {
        HistorySession session;
        // Named in compare's notes by the store and the session's start; the store holds each
        // content once and has left BASE and NEW out by theirs.
        session.origin.path = location + " (session of " + stored.started + ")";
        readDocument(stored.resultsFile, nullptr, [&](const Report& run) {
            if (comparedBuild(base, run) || comparedBuild(fresh, run))
                addRun(session, run);
        }, [](long long, const std::string&) {});
        if (!session.spansOf.empty()) {
            newestFirst.push_back(std::move(session));
            ++sessions;
        }
    }, error);
    // Oldest first, as history files are given.
    for (auto session = newestFirst.rbegin(); session != newestFirst.rend(); ++session)
        history.push_back(std::move(*session));
    if (!read)
        problem = error.message;
    return read;
}
