// benchlog history add | show | check: the store of sessions. add keeps each results file of
// benchlog run as a session (known by its content, so a copy added again is stored once); show
// writes the series (machine class x node x build x figure, oldest first) as data or a chart;
// check finds where each series changed level and judges its newest sessions, with status 1 when
// one got slower. The store itself is behind history/session_store.h.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/replacement_file.h"
#include "results/analysis/change_points.h"
#include "results/analysis/history_session.h"
#include "results/analysis/history_tables.h"
#include "results/chart/history_chart.h"
#include "results/commands/command.h"
#include "results/formats/standard_output.h"
#include "results/history/content_hash.h"
#include "results/history/session_store.h"
#include "results/page/history_page.h"
#include "results/page/page_file.h"
#include "results/report/message_sink.h"
#include "results/report/open_input.h"
#include "results/report/printable_text.h"
#include "results/report/utf8_text.h"

namespace {

// A results file of ours is a few megabytes at most (a session of thousands of runs); more is no
// results file, and must not be held in memory.
constexpr std::size_t maxResultsBytes = 512 * 1024 * 1024;
// The most series one chart draws: a panel per series, so more is no chart a person reads (and a
// whole store's points would not fit in memory); the filters choose fewer.
constexpr std::size_t maxChartedSeries = 200;
// A transaction of add holds the files it stores in memory until it commits.
constexpr std::size_t addBatchBytes = 64 * 1024 * 1024;

// One type for add, show and check, though each has its own instance and binds just the options it
// needs. Fields a subcommand does not bind keep their defaults: files is used by add alone, and
// asCsv stays false for check.
struct HistoryRequest {
    std::string db;
    std::vector<std::string> files;
    SeriesFilter filter;
    bool asJson = false;
    bool asCsv = false;
    std::string plotPath;
    std::string htmlPath;
    // Bound to options for check alone. show passes it to checkSeries too, for the change points
    // in its chart and page, and so draws them with the defaults of CheckOptions whatever was
    // given to check.
    CheckOptions check;
};

// Builds the sink for the subcommand at each call, so that a message names the subcommand as well
// as history.
void complain(const char* command, const std::string& message)
{
    say(commandMessages(std::string("history ") + command), message);
}

// The store the command names: --db, else BENCHLOG_DB, else the default under the user's data
// folder, whose folders are made for a first add.
std::string storeLocation(const char* command, const std::string& given, bool makeFolders)
{
    // A location given with --db is used as it stands, and no folders are made for it. An empty
    // string from this function means failure, already reported.
    if (!given.empty())
        return given;
    std::string problem;
    const std::string location = defaultStoreLocation(problem);
    if (location.empty()) {
        complain(command, problem);
        return "";
    }
    // The location is known by now; the variable is read again just to learn whether it came from
    // the user or is the default. Folders are made for the default alone, and an empty variable
    // counts as unset.
    const char* named = std::getenv("BENCHLOG_DB");
    if (makeFolders && (named == nullptr || *named == '\0')) {
        // With an error_code, create_directories returns a failure instead of throwing it. The
        // result is not looked at here; the store is opened at this location later, and a failure
        // there has its own message.
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(location).parent_path(), error);
    }
    return location;
}

// The session a results file holds; false, with problem, where it is no results file of ours.
bool sessionOf(const std::string& path, StoredSession& session, std::string& problem)
{
    // Holds the file's exact bytes through the whole function: they are scanned, hashed and
    // finally moved into the session, so the three agree.
    std::string bytes;
    if (!readWholeInput(path, bytes, problem, maxResultsBytes)) {
        // A failed read that left more than the limit in bytes was stopped for its size, and gets
        // a message with that limit. Any other failure keeps the problem that readWholeInput gave.
        if (bytes.size() > maxResultsBytes)
            problem = "larger than any results file (" + std::to_string(maxResultsBytes) + " bytes)";
        return false;
    }
    // The scanner reads a stream; the bytes already read go through a temporary file, so that
    // what is stored is exactly what was judged, even if the file changes meanwhile.
    std::FILE* copy = streamOfBytes(bytes, problem);
    if (copy == nullptr) {
        problem = "cannot make a temporary copy: " + problem;
        return false;
    }
    ScannedResults results;
    // The copy is closed before the result is looked at, so that it is released whether or not the
    // scan succeeded.
    const bool scanned = scanResultsFile(copy, results, problem);
    std::fclose(copy);
    if (!scanned)
        return false;
    // A session without statistics would add no point to any series, so it is refused here instead
    // of being stored.
    if (results.statistics.empty()) {
        problem = "holds no figure's statistics (a session of no completed run)";
        return false;
    }
    // The hash is taken in a statement of its own, before bytes is moved from in the next one.
    // Within a single call the order in which arguments are evaluated is not fixed, and the hash
    // might be that of an emptied string. It covers the raw bytes, so the same results with other
    // white space are another session.
    const std::string hash = contentHash(bytes);
    session = storedSessionFrom(path == "-" ? std::string("(standard input)") : path, std::move(bytes), results, hash);
    return true;
}

// The lines that say what became of each file, once its transaction is committed.
void reportAdded(OutputWriter& output, const std::vector<StoredSession>& sessions, const std::vector<std::string>& names,
                 const std::vector<AddOutcome>& outcomes)
{
    // The three vectors run in step: one index stands for a session, the path it was read from and
    // what the store did with it.
    for (std::size_t at = 0; at < sessions.size(); ++at) {
        const StoredSession& session = sessions[at];
        // Both lines show the first 12 characters of the content hash as the session's short name.
        // File names and stored text go through printableText before they reach the output.
        if (outcomes[at].added)
            output.pending += printableText(names[at]) + ": stored as session " + session.contentHash.substr(0, 12) +
                              " (" + std::to_string(session.figures.size()) + " figures, started " +
                              printableText(session.started.empty() ? "unknown" : session.started) + ")\n";
        else
            output.pending += printableText(names[at]) + ": already stored as session " +
                              session.contentHash.substr(0, 12) + " (added " +
                              printableText(outcomes[at].addedBefore) + "); not stored again\n";
    }
    writeWhenFull(output);
}

// Reads the files one by one, collects their sessions into a batch and stores a batch as soon as
// it is large enough. A file that cannot be used is reported and passed over, while a store that
// fails ends the command; batches committed before that stay stored.
int historyAdd(const HistoryRequest& request)
{
    if (std::count(request.files.begin(), request.files.end(), std::string("-")) > 1) {
        complain("add", "standard input (-) can be read only once");
        return exitBadInput;
    }
    const std::string location = storeLocation("add", request.db, true);
    if (location.empty())
        return exitBadInput;
    OutputWriter output;
    startOutput(output);
    // Opened by the first commit that has something to store and then used for all later ones. If
    // no file could be read, the store is not opened at all.
    std::unique_ptr<SessionStore> store;
    std::vector<StoredSession> sessions;
    std::vector<std::string> names;
    std::size_t batchBytes = 0;
    // Counts the sessions in committed batches, those the store already had included. It decides
    // below whether a failure may say that nothing was stored, and it is part of the exit status.
    std::size_t stored = 0;
    bool allRead = true;
    // The files of one command go in as few transactions as hold them within addBatchBytes, so
    // that a fleet's files neither sit in memory all at once nor hold the store's lock while
    // they are read.
    const auto commit = [&]() {
        // With nothing collected there is nothing to do and that is no failure. This is the case
        // at the last call when the last file has just completed a batch, or when no file could be
        // used.
        if (sessions.empty())
            return true;
        StoreError error;
        if (store == nullptr && (store = openStore(location, StoreAccess::Write, error)) == nullptr) {
            complain("add", error.message + "; nothing was stored");
            return false;
        }
        std::vector<AddOutcome> outcomes;
        if (!store->addSessions(sessions, outcomes, error)) {
            // The wording follows what earlier batches did: after a first batch has been
            // committed, it would be untrue to say that nothing was stored.
            complain("add", error.message + (stored == 0 ? "; nothing was stored"
                                                         : "; nothing more was stored (the files above were)"));
            return false;
        }
        // The lines are made after the transaction has succeeded and before the vectors they are
        // made from are cleared.
        reportAdded(output, sessions, names, outcomes);
        stored += sessions.size();
        sessions.clear();
        names.clear();
        batchBytes = 0;
        return true;
    };
    for (const std::string& path : request.files) {
        // The store is not one of its own results files, whatever name or link leads to it.
        // Neither standard input nor a server's address is a file that could be compared, so both
        // are left out first.
        if (path != "-" && !isServerLocation(location) && sameExistingFile(path, location)) {
            complain("add", path + " is the store itself");
            allRead = false;
            continue;
        }
        StoredSession session;
        std::string problem;
        if (!sessionOf(path, session, problem)) {
            complain("add", path + ": " + problem + "; not stored");
            allRead = false;
            continue;
        }
        // The size has to be added before the session is moved into the batch, as its bytes go
        // with it.
        batchBytes += session.resultsFile.size();
        sessions.push_back(std::move(session));
        names.push_back(path);
        // The test follows the addition, so a batch can pass the limit by its last file. With
        // files of 40 MiB the first leaves 40, below 64, and the second makes 80, so those two are
        // stored together and the third begins a new batch.
        if (batchBytes >= addBatchBytes && !commit()) {
            // Lines about batches already committed may still be held in output, and are written
            // out before the command ends with the failure.
            finishOutput(output);
            return exitBadInput;
        }
    }
    // Stores what is left after the last full batch; for a few small files this is the one
    // transaction there is.
    if (!commit()) {
        finishOutput(output);
        return exitBadInput;
    }
    if (!finishOutput(output))
        return exitBadInput;
    // Success needs every file to have been usable. Files that were in the store before count in
    // stored as well, so adding the same file twice ends with exitAllRead both times.
    return allRead && stored > 0 ? exitAllRead : exitBadInput;
}

// Opens the store for show and check with read access and without making folders, since there is
// nothing to read where no store exists. A null result has already been reported, and the callers
// just return the bad status.
std::unique_ptr<SessionStore> storeToRead(const char* command, const HistoryRequest& request)
{
    const std::string location = storeLocation(command, request.db, false);
    if (location.empty())
        return nullptr;
    StoreError error;
    std::unique_ptr<SessionStore> store = openStore(location, StoreAccess::Read, error);
    if (store == nullptr)
        complain(command, error.message);
    return store;
}

// The replacement is written only if it could be opened. The message names show because that is
// the one subcommand that draws a chart file.
bool writePlot(const std::string& path, const std::string& svg)
{
    ReplacementFile file;
    if (!openReplacement(file, path) || !writeReplacement(file, svg)) {
        complain("show", "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

// Names on the command line are read as a document's names are (utf8_text.h), so that a name
// shown by show can be given back as it was shown.
SeriesFilter readableFilter(const SeriesFilter& given)
{
    // The values are given by position, so their order here has to follow that of the fields in
    // SeriesFilter. With two of them swapped, a node's name would be looked for among the builds.
    return SeriesFilter{utf8Text(given.figure), utf8Text(given.node), utf8Text(given.build)};
}

// Writes the series to standard output as they are read, one machine at a time, and keeps the ones
// to be drawn. The chart and the page follow after the whole store has been read, because only
// then is the number of series known.
int historyShow(const HistoryRequest& request)
{
    if (request.asJson && request.asCsv) {
        complain("show", "--json and --csv cannot both be given");
        return exitBadInput;
    }
    // The store is opened before the output paths are checked, since they are compared with the
    // name it gives for itself.
    const std::unique_ptr<SessionStore> store = storeToRead("show", request);
    if (store == nullptr)
        return exitBadInput;
    if (!request.plotPath.empty() && (request.plotPath == store->name() || sameExistingFile(request.plotPath, store->name()))) {
        complain("show", request.plotPath + " (--plot) is the store itself; it would be replaced");
        return exitBadInput;
    }
    // The page may not replace the store or the chart of the same command. The paths are compared
    // by name, which works before either file exists, and then as existing files, to find one file
    // under two names.
    if (!request.htmlPath.empty() && (request.htmlPath == "-" || !inputNamedBy(request.htmlPath, {store->name()}).empty() ||
                                      request.htmlPath == request.plotPath ||
                                      (!request.plotPath.empty() && sameExistingFile(request.htmlPath, request.plotPath)))) {
        complain("show", request.htmlPath + " (--html) is the store, standard output or the chart; it would be replaced");
        return exitBadInput;
    }
    // Series and their checks are kept in memory only if a chart or a page was asked for;
    // otherwise each machine's series are let go once they are written.
    const bool drawn = !request.plotPath.empty() || !request.htmlPath.empty();
    OutputWriter output;
    startOutput(output);
    if (request.asJson)
        appendSeriesJsonOpening(output.pending);
    else if (request.asCsv)
        output.pending += historyCsvHeader;
    bool first = true;
    // Counts all series that were written, also those not kept for drawing, so it can be held
    // against maxChartedSeries at the end.
    std::size_t seriesCount = 0;
    std::vector<Series> charted;
    std::vector<SeriesCheck> chartedChecks;
    StoreError error;
    const bool read = store->eachMachine(readableFilter(request.filter), [&](std::vector<Series>& machine) {
        seriesCount += machine.size();
        if (request.asJson)
            appendSeriesJson(output.pending, machine, first);
        else if (request.asCsv)
            appendSeriesCsv(output.pending, machine);
        else
            appendSeriesText(output.pending, machine);
        writeWhenFull(output);
        // A machine's series are kept all together or not at all. With 150 kept and 60 more to
        // come the sum is 210, above 200, so they are left out. A smaller machine may still be
        // added later, but seriesCount is then above the limit as well, and no partial chart is
        // drawn.
        if (drawn && charted.size() + machine.size() <= maxChartedSeries) {
            // The checks are computed while the series are still in place. Moving the series into
            // charted has to come last, after they have been written out and checked.
            std::vector<SeriesCheck> checks = checkSeries(machine, request.check);
            chartedChecks.insert(chartedChecks.end(), checks.begin(), checks.end());
            for (Series& series : machine)
                charted.push_back(std::move(series));
        }
        return true;
    }, error);
    // After a failed read the output still held is dropped and the JSON is not closed, so the
    // failure does not end in what looks like a complete document.
    if (!read) {
        discardPending(output);
        complain("show", error.message);
        return exitBadInput;
    }
    if (request.asJson)
        appendSeriesJsonClosing(output.pending);
    // Output is finished before the count is looked at. With no series at all, --json still gives
    // its opening and closing, and the message and the bad status come after it.
    if (!finishOutput(output))
        return exitBadInput;
    if (seriesCount == 0) {
        // With no filter an empty result means an empty store; with one or more, it means that
        // nothing matched. The two need different action from the user, hence the two messages.
        complain("show", request.filter.figure.empty() && request.filter.node.empty() && request.filter.build.empty()
                             ? store->name() + " holds no session yet"
                             : "no series of " + store->name() + " matches");
        return exitBadInput;
    }
    // This refuses the drawing alone: the series themselves are on standard output by now. The
    // message names the chart's path, or the page's where no chart was asked for.
    if (drawn && seriesCount > maxChartedSeries) {
        complain("show", std::to_string(seriesCount) + " series are too many for one chart (at most " +
                             std::to_string(maxChartedSeries) + "); choose with --figure, --node or --build; " +
                             (request.plotPath.empty() ? request.htmlPath : request.plotPath) + " was not written");
        return exitBadInput;
    }
    const std::string title = "benchlog history: " + store->name();
    // The chart is written first, and if that fails the page is not tried.
    if (!request.plotPath.empty() && !writePlot(request.plotPath, historyChartSvg(charted, chartedChecks, title)))
        return exitBadInput;
    std::string problem;
    if (!request.htmlPath.empty() && !writePageFile(request.htmlPath, historyPage(charted, chartedChecks, title), problem)) {
        complain("show", "cannot write " + request.htmlPath + " (--html): " + problem);
        return exitBadInput;
    }
    return exitAllRead;
}

// Checks the series one machine at a time and writes the findings as it goes, keeping no more than
// the verdict and a count from one machine to the next. The status comes from the newest sessions
// alone, through slowerInWindow.
int historyCheck(const HistoryRequest& request)
{
    const std::unique_ptr<SessionStore> store = storeToRead("check", request);
    if (store == nullptr)
        return exitBadInput;
    OutputWriter output;
    startOutput(output);
    if (request.asJson)
        appendCheckJsonOpening(output.pending, request.check);
    bool first = true;
    bool slower = false;
    std::size_t seriesCount = 0;
    StoreError error;
    // Each machine's figures are one family, as compare's are: its false alarms are held to alpha
    // over all its figures together, and one machine's series are all that is ever in memory.
    const bool read = store->eachMachine(readableFilter(request.filter), [&](std::vector<Series>& machine) {
        const std::vector<SeriesCheck> checks = checkSeries(machine, request.check);
        seriesCount += machine.size();
        // One slower series is enough: once slower is true, later series and machines cannot turn
        // it back. The index is held below both sizes, so a series without a check is not looked
        // at.
        for (std::size_t at = 0; at < machine.size() && at < checks.size(); ++at)
            slower = slowerInWindow(machine[at], checks[at], request.check.window) || slower;
        if (request.asJson)
            appendCheckJson(output.pending, machine, checks, request.check.window, first);
        else
            appendCheckText(output.pending, machine, checks, request.check.window);
        writeWhenFull(output);
        return true;
    }, error);
    if (!read) {
        discardPending(output);
        complain("check", error.message);
        return exitBadInput;
    }
    // The overall verdict and the count go at the end because they are known only after the last
    // machine. For text, a window of 3 over 12 series with nothing slower gives "no figure got
    // slower in the newest 3 sessions (12 series checked)".
    if (request.asJson)
        appendCheckJsonClosing(output.pending, slower, seriesCount);
    else if (seriesCount > 0)
        output.pending += std::string(slower ? "some figure got slower" : "no figure got slower") + " in the newest " +
                          std::to_string(request.check.window) + (request.check.window == 1 ? " session" : " sessions") +
                          " (" + std::to_string(seriesCount) + " series checked)\n";
    if (!finishOutput(output))
        return exitBadInput;
    // Nothing checked is not the same as nothing slower: a mistyped filter or an empty store ends
    // with exitBadInput, so that a script does not take it for a pass.
    if (seriesCount == 0) {
        complain("check", request.filter.figure.empty() && request.filter.node.empty() && request.filter.build.empty()
                              ? store->name() + " holds no session yet; nothing was checked"
                              : "no series of " + store->name() + " matches; nothing was checked");
        return exitBadInput;
    }
    return slower ? exitSlower : exitAllRead;
}

// Every subcommand's failure is a message and status 2, never an abort.
template <typename Action>
void guarded(const char* command, CommandOutcome& outcome, Action action)
{
    // The status is set from what the action returns, or to exitBadInput if it throws. bad_alloc
    // is caught ahead of std::exception, from which it is derived; in the other order its own
    // handler would not be reached.
    try {
        outcome.exitStatus = action();
    } catch (const std::bad_alloc&) {
        // A fixed text written directly, because building a message from strings would itself need
        // memory.
        std::fputs("benchlog history: out of memory\n", stderr);
        outcome.exitStatus = exitBadInput;
    } catch (const std::exception& error) {
        complain(command, std::string("cannot go on: ") + error.what());
        outcome.exitStatus = exitBadInput;
    }
}

// Binds --db in the request it is given. It is called once per subcommand, with that subcommand's
// own request, so the three do not share a value.
void addStoreOption(CLI::App* command, HistoryRequest& request)
{
    command->add_option("--db", request.db,
                        "the store: an SQLite file, or postgresql://... for a server (default\n"
                        "BENCHLOG_DB, else $XDG_DATA_HOME/benchlog/history.sqlite)");
}

// Shared by show and check, so that a filter which picks series in one picks the same in the
// other. A filter left empty does not narrow the choice, and the texts pass through readableFilter
// before the store sees them.
void addFilterOptions(CLI::App* command, HistoryRequest& request)
{
    command->add_option("--figure", request.filter.figure,
                        "only this figure: its name (seq_write) or its label as shown\n"
                        "(\"seq_write 512 (1 MB file)\")");
    command->add_option("--node", request.filter.node, "only the series of this node (or host)");
    command->add_option("--build", request.filter.build, "only the series of this build");
}

// Bound for check alone. The ranges are tested while the command line is parsed, so historyCheck
// can rely on a window of at least one session and a threshold that is not negative.
void addCheckOptions(CLI::App* command, HistoryRequest& request)
{
    command->add_option("--alpha", request.check.alpha,
                        "the chance that a machine whose figures did not change shows any\n"
                        "change, over all its figures together (default 0.05)")
        ->check(numberWithin(0.0, 1.0));
    command->add_option("--threshold", request.check.thresholdPercent,
                        "a step needs at least this many percent to be a change (default 0)")
        ->check(numberAtLeast(0.0));
    command->add_option("--window", request.check.window,
                        "the newest sessions the exit status looks at (default 1)")
        ->check(wholeNumberWithin(1, 1000000));
}

}  // namespace

// Sets up the three subcommands, each with a request of its own, its options and a callback that
// runs its function through guarded.
void addHistoryCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* history = app.add_subcommand("history", "Keep sessions in a store, show their series, find changes");
    // At least one and at most one: a bare history is an error of usage, and two subcommands
    // cannot be run in one command.
    history->require_subcommand(1, 1);
    history->footer("Run 'benchlog history add --help' (or show, check) for each.");

    // The options refer to fields of this object and are filled in after this function has
    // returned, so it is shared with the callback, whose copy of the pointer keeps it alive.
    auto addRequest = std::make_shared<HistoryRequest>();
    CLI::App* add = history->add_subcommand("add", "Store results files of benchlog run as sessions");
    add->add_option("RESULTS", addRequest->files, "results files of benchlog run (- is standard input)")->required();
    addStoreOption(add, *addRequest);
    add->footer("A session is known by its content: a file, a copy or a link added again is stored once, and\n"
                "the line of that file says so. The files are stored in one transaction (one per 64 MiB of\n"
                "files), and a line for each once it is committed.\n"
                "Exit status: 0 every file stored (or stored already), 2 usage, a file that is no results\n"
                "file (the others are stored), or a store that cannot be written (then none is).");
    // The outer lambda holds the request by value, as it runs later. The inner one may take it by
    // reference, because guarded calls it at once and does not keep it.
    add->callback([addRequest, &outcome] { guarded("add", outcome, [&] { return historyAdd(*addRequest); }); });

    auto showRequest = std::make_shared<HistoryRequest>();
    CLI::App* show = history->add_subcommand("show", "Write the series of the store, oldest session first");
    addStoreOption(show, *showRequest);
    addFilterOptions(show, *showRequest);
    // --json and --csv can both be parsed; historyShow refuses the pair before it opens the store.
    show->add_flag("--json", showRequest->asJson, "write the series as JSON instead of a table");
    show->add_flag("--csv", showRequest->asCsv, "write the series as CSV, a row per session and figure");
    show->add_option("--plot", showRequest->plotPath, "draw the series and their change points as an SVG chart");
    show->add_option("--html", showRequest->htmlPath, "write the series, their change points and the chart as one HTML page");
    show->footer("A series is one machine class, node, build and figure.\n"
                 "Exit status: 0 written, 2 usage, no such store, no series, or an unwritable output.");
    show->callback([showRequest, &outcome] { guarded("show", outcome, [&] { return historyShow(*showRequest); }); });

    auto checkRequest = std::make_shared<HistoryRequest>();
    CLI::App* check = history->add_subcommand("check", "Find where each series changed, and judge the newest sessions");
    addStoreOption(check, *checkRequest);
    addFilterOptions(check, *checkRequest);
    addCheckOptions(check, *checkRequest);
    check->add_flag("--json", checkRequest->asJson, "write the changes and verdicts as JSON");
    check->footer("Every change of level over each whole series is listed with the session and date where it\n"
                  "starts, its step and interval, and whether it still holds; older changes never fail the check.\n"
                  "Exit status: 0 no figure got slower in the newest --window sessions, 1 one did, 2 usage,\n"
                  "no such store, no series, or a store that cannot be read.");
    check->callback([checkRequest, &outcome] { guarded("check", outcome, [&] { return historyCheck(*checkRequest); }); });
}
