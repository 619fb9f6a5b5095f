// The store of sessions in an SQLite file. The file is opened only where it is a regular file (or
// none yet): never through a symbolic link (SQLITE_OPEN_NOFOLLOW), never a FIFO or a device.
// Writers share it through WAL with a busy timeout, each add one IMMEDIATE transaction, so that
// writers on one machine queue instead of failing, and a reader never waits for a writer. The
// file is changed (WAL mode set, tables made) only once it is known to be ours or empty.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "results/history/database_stores.h"
#include "results/history/store_schema.h"
#include "results/history/store_time.h"

namespace {

// A path as an SQLite URI writes it: every byte but the unreserved ones and '/' as %XX.
std::string uriPath(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string uri;
    for (const char c : path) {
        // The cast comes first because a char above 127 may be negative, which isalnum does not
        // accept and which would index digits below zero.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            // The high four bits give the first digit and the low four the second: '?' is 0x3F, so
            // 3 and 15 make "%3F". Left as it is, a '?' in a file name would begin the URI's
            // parameters and cut the path short.
            uri += digits[byte >> 4];
            uri += digits[byte & 15];
        }
    }
    return uri;
}

// Long enough for seven other writers' adds (each a few milliseconds to tens) to pass first.
constexpr int busyTimeoutMs = 5000;

// Owns one prepared statement and finalizes it when it goes out of scope, on early returns too.
// The order of use is prepare, bind, step until SQLITE_DONE, then reset before binding again.
// Copying is deleted because two owners would finalize the same handle.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    int prepare(sqlite3* db, const char* text)
    {
        // Finalizing a null handle does nothing, so this serves the first prepare as well as a
        // later one. The pointer is cleared at once so that the destructor cannot finalize the old
        // handle a second time.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        return sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    }
    void reset()
    {
        // SQLite refuses new bindings on a statement that has been stepped and not reset. A reset
        // alone keeps the old values, so they are cleared as well and a parameter left unbound in
        // the next round is NULL rather than the last row's value.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    void bind(int at, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the text may be a temporary. An
        // empty string is bound as empty text, not as NULL, because data() is never null.
        sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void bindBytes(int at, const std::string& bytes)
    {
        // SQLITE_STATIC means no copy is made: the bytes must stay alive and unchanged until the
        // statement is reset or finalized. This spares a second copy of a large results file, and
        // a temporary must not be passed here.
        sqlite3_bind_blob64(statement_, at, bytes.data(), bytes.size(), SQLITE_STATIC);
    }
    void bind(int at, long long number) { sqlite3_bind_int64(statement_, at, number); }
    // A number the store holds only where it is finite: none and infinity are NULL.
    void bind(int at, const std::optional<double>& number)
    {
        if (number && std::isfinite(*number))
            sqlite3_bind_double(statement_, at, *number);
        else
            sqlite3_bind_null(statement_, at);
    }
    int step() { return sqlite3_step(statement_); }
    std::string text(int column) const
    {
        // Reading the column as a blob before asking for its length gives the length of those same
        // bytes, and bytes after a NUL are kept. SQLite returns a null pointer for NULL and for a
        // zero-length blob, and both become an empty string.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_blob(statement_, column));
        return bytes == nullptr ? std::string() : std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
    }
    long long integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::optional<double> number(int column) const
    {
        // The type is asked first because sqlite3_column_double turns NULL into 0.0, which could
        // not be told from a measured zero.
        if (sqlite3_column_type(statement_, column) == SQLITE_NULL)
            return std::nullopt;
        return sqlite3_column_double(statement_, column);
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// One connection to a store file, owned from construction to destruction. version_ is 0 until
// judgeContent has found a store's tables, and the reading calls take 0 to mean an empty file.
// Methods that fail go through failure(), which also records the code that openSqliteStore uses to
// choose whether another way of opening is worth trying.
class SqliteStore final : public SessionStore {
public:
    SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    // sqlite3_close_v2 accepts a null handle, which sqlite3_open_v2 can leave behind when it has
    // no memory for a connection.
    ~SqliteStore() override { sqlite3_close_v2(db_); }

    std::string name() const override { return path_; }

    // What went wrong with code, in words that say what to do.
    StoreError failure(int code, const char* doing)
    {
        // Extended result codes keep the primary code in the low byte: SQLITE_IOERR_WRITE is 778,
        // and 778 & 0xff is 10, SQLITE_IOERR. Without the mask the cases below would miss such
        // codes.
        lastCode_ = code & 0xff;
        // The system's error and SQLite's message belong to the latest failed call on this
        // connection, so failure() must be called before anything else is run on it, a ROLLBACK
        // included.
        const int systemError = sqlite3_system_errno(db_);
        const std::string detail = sqlite3_errmsg(db_);
        StoreError error;
        switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            // The seconds come from a whole-number division, 5000 / 1000 = 5; a timeout under 1000
            // ms would be told as 0 s.
            error = {StoreFailure::Locked, path_ + " is locked by another program (waited " +
                                               std::to_string(busyTimeoutMs / 1000) + " s); try again later"};
            break;
        case SQLITE_READONLY:
            error = {StoreFailure::ReadOnly,
                     path_ + " cannot be written: the file, its folder or its file system is read-only"};
            break;
        case SQLITE_FULL:
            error = {StoreFailure::Full, "the disk that holds " + path_ + " is full"};
            break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            error = {StoreFailure::Damaged, path_ + " is damaged or no SQLite database (" + detail + ")"};
            break;
        case SQLITE_IOERR:
            // An I/O error says little by itself, so the system's error number sorts it: no space,
            // size limit or quota counts as Full, and refused access as ReadOnly. Where the system
            // gave no number, SQLite's own message is used.
            if (systemError == ENOSPC || systemError == EFBIG || systemError == EDQUOT)
                error = {StoreFailure::Full, "cannot " + std::string(doing) + " " + path_ + ": " + std::strerror(systemError)};
            else if (systemError == EROFS || systemError == EACCES || systemError == EPERM)
                error = {StoreFailure::ReadOnly, "cannot " + std::string(doing) + " " + path_ + ": " + std::strerror(systemError)};
            else
                error = {StoreFailure::Other, "cannot " + std::string(doing) + " " + path_ + ": " +
                                                  (systemError != 0 ? std::strerror(systemError) : detail.c_str())};
            break;
        case SQLITE_CANTOPEN:
            error = {StoreFailure::Other, "cannot open " + path_ + ": " +
                                              (systemError != 0 ? std::strerror(systemError) : detail.c_str())};
            break;
        default:
            error = {StoreFailure::Other, "cannot " + std::string(doing) + " " + path_ + ": " + detail};
        }
        return error;
    }

    bool execute(const std::string& text, StoreError& error, const char* doing)
    {
        const int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
        if (code == SQLITE_OK)
            return true;
        error = failure(code, doing);
        return false;
    }

    // The tables the file holds; false where it cannot be read at all.
    bool tableNames(std::vector<std::string>& names, StoreError& error)
    {
        Statement list;
        // SQLite opens a file without reading it, so this first query is where a file that is no
        // database, or one that is locked, shows itself.
        int code = list.prepare(db_, "SELECT name FROM sqlite_schema WHERE type = 'table'");
        // A failed prepare leaves its code in place and skips the loop, so one check after it
        // covers both prepare and step. The same pattern is used by the other reading loops.
        while ((code == SQLITE_OK || code == SQLITE_ROW) && (code = list.step()) == SQLITE_ROW)
            names.push_back(list.text(0));
        if (code == SQLITE_DONE)
            return true;
        error = failure(code, "read");
        return false;
    }

    // Whether the file is a store this benchlog reads: empty is set where it holds no table yet.
    bool judgeContent(bool& empty, StoreError& error)
    {
        std::vector<std::string> names;
        if (!tableNames(names, error))
            return false;
        // An empty file is a valid answer, not an error: version_ stays 0, a writer goes on to
        // make the tables and a reader finds no series.
        empty = names.empty();
        if (empty)
            return true;
        // The table is looked for by name before it is queried, so that another program's database
        // is told as Foreign instead of failing on a missing table. lastCode_ is not touched here,
        // so openSqliteStore does not try to open the file again.
        if (std::find(names.begin(), names.end(), "store_facts") == names.end()) {
            error = {StoreFailure::Foreign, path_ + " is an SQLite database of another program (it holds no "
                                                    "store of sessions); it was left as it is"};
            return false;
        }
        Statement facts;
        std::map<std::string, std::string> known;
        int code = facts.prepare(db_, storeSql::storeFacts);
        while ((code == SQLITE_OK || code == SQLITE_ROW) && (code = facts.step()) == SQLITE_ROW)
            known[facts.text(0)] = facts.text(1);
        if (code != SQLITE_DONE) {
            error = failure(code, "read");
            return false;
        }
        // Having a table called store_facts is not enough; the facts in it decide, and version_ is
        // filled from them.
        return storeVersionOf(known, path_,
                              "an SQLite database of another program (its store_facts name no store of sessions)",
                              version_, error);
    }

    // WAL, so that readers never wait for a writer. Turning it on takes the file for a moment
    // without the busy handler, so writers that meet there (the first ones of a new store) try
    // again within the same timeout.
    bool useWal(StoreError& error)
    {
        // A steady clock keeps the limit right if the system's time is changed meanwhile. With a
        // pause of 5 ms between tries, 5000 ms allows at most about 1000 of them.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
        for (;;) {
            const int code = sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
            if (code == SQLITE_OK)
                return true;
            const int primary = code & 0xff;
            // Only a busy or locked file is worth another try; a read-only or damaged one would
            // answer the same each time, so it is told at once.
            if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() > until) {
                error = failure(code, "set up");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Makes the tables in an empty file, or brings an older store up to this version, in one
    // transaction taken before looking, so that two first writers cannot both make them.
    bool prepareForWriting(StoreError& error)
    {
        // The journal mode has to be set before BEGIN, because SQLite cannot switch to WAL inside
        // a transaction.
        if (!useWal(error))
            return false;
        if (!execute("BEGIN IMMEDIATE", error, "lock"))
            return false;
        bool empty = false;
        // The file is judged again under the write lock, since another writer may have made or
        // upgraded the tables after openSqliteStore looked. This refreshes both empty and
        // version_, so the steps below start from what the file holds now.
        bool done = judgeContent(empty, error);
        if (done && empty)
            for (const std::string& statement : schemaStatements(SqlDialect::Sqlite))
                if (!(done = execute(statement, error, "make the tables of")))
                    break;
        // Each round takes the store up by one version and records it. From version 1 to a
        // storeSchemaVersion of 3, it runs the steps for 1 and writes 2, then the steps for 2 and
        // writes 3. A failed statement clears done, which ends the loop and leads to the rollback.
        for (int version = version_; done && !empty && version < storeSchemaVersion; ++version) {
            for (const std::string& statement : upgradeStatements(SqlDialect::Sqlite, version))
                if (!(done = execute(statement, error, "upgrade")))
                    break;
            done = done && execute("UPDATE store_facts SET value = '" + std::to_string(version + 1) +
                                       "' WHERE name = 'schema_version'",
                                   error, "upgrade");
        }
        if (done && execute("COMMIT", error, "write")) {
            // version_ changes only after the commit, so it never claims a schema that was rolled
            // back.
            version_ = storeSchemaVersion;
            return true;
        }
        // The result is ignored: SQLite may have rolled back by itself already, and error holds
        // the cause that matters.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

    bool addSessions(const std::vector<StoredSession>& sessions, std::vector<AddOutcome>& outcomes,
                     StoreError& error) override
    {
        // One empty outcome per session is set up front, so addAll can fill them by index.
        outcomes.assign(sessions.size(), AddOutcome{});
        if (!execute("BEGIN IMMEDIATE", error, "lock"))
            return false;
        // The statements are locals of addAll and are finalized when it returns, so none is still
        // running at COMMIT. If COMMIT itself fails, the transaction may still be open and the
        // ROLLBACK ends it.
        if (!addAll(sessions, outcomes, error) || !execute("COMMIT", error, "write")) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            // Ids remembered during this add may belong to rows that no longer exist; kept, they
            // would tie a later add's estimates to the wrong series or to none. The outcomes are
            // emptied for the same reason, as some may already say added.
            seriesIds_.clear();  // rows of the transaction undone
            outcomes.assign(sessions.size(), AddOutcome{});
            return false;
        }
        return true;
    }

    bool eachMachine(const SeriesFilter& filter, const std::function<bool(std::vector<Series>&)>& take,
                     StoreError& error) override
    {
        // The whole list of series is read first, without points, which keeps it small. The points
        // follow series by series, and only those of the current machine are held.
        std::vector<std::pair<long long, Series>> listed;
        if (!version_)
            return true;  // an empty file: no series
        Statement all;
        int code = all.prepare(db_, storeSql::allSeries);
        while ((code == SQLITE_OK || code == SQLITE_ROW) && (code = all.step()) == SQLITE_ROW) {
            Series series;
            series.machineClass = all.text(1);
            series.node = all.text(2);
            series.build = all.text(4);
            const std::string figure = all.text(6);
            series.figure = seriesFigureLabel(figure, all.text(7), all.text(5));
            series.unit = all.text(8);
            series.higherIsBetter = all.integer(9) != 0;
            // The filter is applied after the label is built, because a user may ask for the label
            // as well as the plain figure name.
            if (!filterTakes(filter, figure, series))
                continue;
            listed.emplace_back(all.integer(0), std::move(series));
        }
        if (code != SQLITE_DONE) {
            error = failure(code, "read");
            return false;
        }
        Statement points;
        // Prepared once and then run again for each series with a new id.
        if ((code = points.prepare(db_, storeSql::seriesPoints)) != SQLITE_OK) {
            error = failure(code, "read");
            return false;
        }
        std::vector<Series> machine;
        for (std::size_t at = 0; at < listed.size(); ++at) {
            Series& series = listed[at].second;
            // The statement ended the previous series at SQLITE_DONE, so it must be reset before
            // the next id is bound.
            points.reset();
            points.bind(1, listed[at].first);
            while ((code = points.step()) == SQLITE_ROW) {
                SessionPoint point;
                point.session = points.text(0);
                point.started = points.text(1);
                point.estimate = points.number(2);
                // A bound stored as NULL reads back as the widest one: 0 below and infinity above.
                // This matches bind, which writes an optional number that is not finite as NULL. A
                // missing estimate stays missing.
                point.low = points.number(3).value_or(0.0);
                point.high = points.number(4).value_or(HUGE_VAL);
                // A negative count would turn into a huge number when made unsigned, so it is
                // raised to 0 first.
                point.runs = static_cast<std::size_t>(std::max(0LL, points.integer(5)));
                series.points.push_back(std::move(point));
            }
            if (code != SQLITE_DONE) {
                error = failure(code, "read");
                return false;
            }
            machine.push_back(std::move(series));
            // The series just read has been moved into machine, so the comparison uses
            // machine.back(); the next one in the list has not been moved yet. If the list runs A,
            // A, B, take is called after the second A and again after B, where next is null.
            if (endsMachine(machine.back(), at + 1 < listed.size() ? &listed[at + 1].second : nullptr)) {
                // A caller that stops early has what it wanted, so this is a success and error is
                // left alone.
                if (!take(machine))
                    return true;
                // take receives the vector by reference and may have moved from it; clear() gives
                // it a known empty state for the next machine.
                machine.clear();
            }
        }
        return true;
    }

    bool sessionsOfClass(const std::string& machineClass, const std::vector<std::string>& leftOut,
                         std::size_t newest, const std::function<void(const StoredResults&)>& take,
                         StoreError& error) override
    {
        if (!version_)
            return true;
        Statement sessions;
        int code = sessions.prepare(db_, storeSql::classSessions);
        if (code == SQLITE_OK) {
            sessions.bind(1, machineClass);
            // The limit allows for rows that will be skipped: with newest 10 and two hashes left
            // out, 12 rows are asked for, so 10 remain even if both are among them.
            sessions.bind(2, static_cast<long long>(newest + leftOut.size()));
        }
        std::size_t taken = 0;
        while ((code == SQLITE_OK || code == SQLITE_ROW) && (code = sessions.step()) == SQLITE_ROW) {
            StoredResults results{sessions.text(0), sessions.text(1), {}};
            // A left-out session is skipped before it is counted and before its results file, the
            // large column, is copied.
            if (std::find(leftOut.begin(), leftOut.end(), results.contentHash) != leftOut.end())
                continue;
            if (taken++ == newest)
                break;
            results.resultsFile = sessions.text(2);
            take(results);
        }
        if (code == SQLITE_DONE)
            return true;
        error = failure(code, "read");
        return false;
    }

    // These two are public because openSqliteStore, outside the class, reads them to choose its
    // next step.
    int version_ = 0;
    int lastCode_ = SQLITE_OK;

private:
    bool prepared(Statement& statement, const char* text, StoreError& error)
    {
        const int code = statement.prepare(db_, text);
        if (code == SQLITE_OK)
            return true;
        error = failure(code, "read");
        return false;
    }

    // One id from a statement that returns one row (or none: 0).
    bool single(Statement& statement, long long& id, StoreError& error, const char* doing)
    {
        id = 0;
        // The second step runs the statement to its end, which lets a statement that writes and
        // returns an id finish. A second row would not give SQLITE_DONE and is reported as a
        // failure.
        int code = statement.step();
        if (code == SQLITE_ROW) {
            id = statement.integer(0);
            code = statement.step();
        }
        if (code == SQLITE_DONE)
            return true;
        error = failure(code, doing);
        return false;
    }

    bool run(Statement& statement, StoreError& error)
    {
        const int code = statement.step();
        if (code == SQLITE_DONE)
            return true;
        error = failure(code, "write");
        return false;
    }

    bool addAll(const std::vector<StoredSession>& sessions, std::vector<AddOutcome>& outcomes, StoreError& error)
    {
        // All eight statements are prepared before the first row is written and reused for each
        // session, so their SQL is parsed once per add.
        Statement find, addClass, findClass, addSession, addBuild, addSeries, findSeries, addEstimate;
        if (!prepared(find, storeSql::findSession, error) || !prepared(addClass, storeSql::addClass, error) ||
            !prepared(findClass, storeSql::findClass, error) || !prepared(addSession, storeSql::addSession, error) ||
            !prepared(addBuild, storeSql::addBuild, error) || !prepared(addSeries, storeSql::addSeries, error) ||
            !prepared(findSeries, storeSql::findSeries, error) || !prepared(addEstimate, storeSql::addEstimate, error))
            return false;
        // Taken once, so the sessions of one add share the same time.
        const std::string added = utcNowText();
        for (std::size_t at = 0; at < sessions.size(); ++at) {
            const StoredSession& session = sessions[at];
            find.reset();
            // The lookup runs inside the transaction and so sees rows this add has just written:
            // the same content given twice is stored the first time, and the second is reported as
            // stored before.
            find.bind(1, session.contentHash);
            int code = find.step();
            if (code == SQLITE_ROW) {
                outcomes[at].addedBefore = find.text(0) + " from " + find.text(1);
                continue;
            }
            if (code != SQLITE_DONE) {
                error = failure(code, "read");
                return false;
            }
            long long classId = 0;
            addClass.reset();
            addClass.bind(1, session.machineClass);
            findClass.reset();
            findClass.bind(1, session.machineClass);
            // The id is read by a lookup after the insert rather than taken from the insert, so
            // one path serves a class that is new and one already stored.
            if (!run(addClass, error) || !single(findClass, classId, error, "read"))
                return false;
            long long sessionId = 0;
            addSession.reset();
            addSession.bind(1, session.contentHash);
            addSession.bind(2, session.started);
            addSession.bind(3, added);
            addSession.bind(4, session.addedFrom);
            addSession.bind(5, classId);
            addSession.bind(6, session.node);
            addSession.bind(7, session.host);
            addSession.bind(8, session.generator);
            addSession.bind(9, static_cast<long long>(session.interrupted));
            addSession.bind(10, session.machineJson);
            // The blob is bound without a copy; session.resultsFile belongs to the caller's list,
            // which outlives the step below.
            addSession.bindBytes(11, session.resultsFile);
            if (!single(addSession, sessionId, error, "write"))
                return false;
            // Set before the commit, so it holds only if the whole add succeeds; addSessions takes
            // it back otherwise.
            outcomes[at].added = true;
            for (const StoredBuild& build : session.builds) {
                addBuild.reset();
                addBuild.bind(1, sessionId);
                addBuild.bind(2, build.build);
                addBuild.bind(3, build.program);
                addBuild.bind(4, build.flags);
                addBuild.bind(5, build.fileMb);
                addBuild.bind(6, build.runs);
                addBuild.bind(7, build.failed);
                if (!run(addBuild, error))
                    return false;
            }
            for (const StoredFigure& figure : session.figures) {
                // The key holds the same eight values that findSeries is given, and tie only
                // refers to them; the strings are copied when the map needs a real key.
                // higherIsBetter is not part of it, so figures that differ in nothing else share
                // one series.
                const auto key = std::tie(classId, session.node, figure.program, figure.build, figure.fileMb,
                                          figure.figure, figure.recordSize, figure.unit);
                long long seriesId = 0;
                if (const auto known = seriesIds_.find(key); known != seriesIds_.end()) {
                    seriesId = known->second;
                } else {
                    addSeries.reset();
                    findSeries.reset();
                    const std::string* texts[] = {&session.node, &figure.program, &figure.build, &figure.fileMb,
                                                  &figure.figure, &figure.recordSize, &figure.unit};
                    addSeries.bind(1, classId);
                    findSeries.bind(1, classId);
                    // Parameter 1 is the class, so text t goes to parameter t + 2: the node (t =
                    // 0) to 2 and the unit (t = 6) to 8. The array's order must match both
                    // statements, and only the insert takes a ninth value.
                    for (int t = 0; t < 7; ++t) {
                        addSeries.bind(t + 2, *texts[t]);
                        findSeries.bind(t + 2, *texts[t]);
                    }
                    addSeries.bind(9, static_cast<long long>(figure.higherIsBetter));
                    if (!run(addSeries, error) || !single(findSeries, seriesId, error, "read"))
                        return false;
                    seriesIds_.emplace(key, seriesId);
                }
                addEstimate.reset();
                addEstimate.bind(1, seriesId);
                addEstimate.bind(2, sessionId);
                addEstimate.bind(3, figure.estimator);
                addEstimate.bind(4, figure.estimate);
                addEstimate.bind(5, figure.low);
                addEstimate.bind(6, figure.high);
                addEstimate.bind(7, figure.runs);
                addEstimate.bind(8, figure.missing);
                if (!run(addEstimate, error))
                    return false;
            }
        }
        return true;
    }

    using SeriesKey = std::tuple<long long, std::string, std::string, std::string, std::string, std::string,
                                 std::string, std::string>;
    sqlite3* db_;
    std::string path_;
    // The map outlives a successful add, so a later add on the same connection finds these ids
    // without asking the database.
    std::map<SeriesKey, long long> seriesIds_;  // within one add: a session's figures are new series only the first time
};

}  // namespace

std::unique_ptr<SessionStore> openSqliteStore(const std::string& path, StoreAccess access, StoreError& error)
{
    namespace fs = std::filesystem;
    std::error_code problem;
    // symlink_status looks at the link itself, not at its target, so a link can be recognised and
    // refused below. The error_code form reports a missing file without throwing.
    const fs::file_status status = fs::symlink_status(path, problem);
    const bool exists = fs::exists(status);
    if (path.empty()) {
        error = {StoreFailure::NotFound, "no store given"};
        return nullptr;
    }
    if (exists && !fs::is_regular_file(status)) {
        const char* what = fs::is_symlink(status)     ? "a symbolic link"
                           : fs::is_fifo(status)      ? "a FIFO"
                           : fs::is_directory(status) ? "a folder"
                                                      : "not a regular file";
        error = {StoreFailure::NotAFile, path + " is " + what +
                                             "; a store is a file of its own (name the file itself with --db)"};
        return nullptr;
    }
    if (!exists && access == StoreAccess::Read) {
        error = {StoreFailure::NotFound, "no store at " + path + " (history add makes one)"};
        return nullptr;
    }
    // A reader opens the file for writing where it may, though it writes nothing: only a writer's
    // connection can take WAL's two side files away again when it closes. Where it may not, it
    // reads; and on read-only media, where WAL's side files cannot be made, it reads the file as
    // it stands, which holds everything once no side file is there.
    struct Attempt {
        int flags;
        bool immutable;
    };
    // The attempts are tried in order and the first that opens and is judged a store, or empty, is
    // kept. A writer has just one; a reader has two or three.
    std::vector<Attempt> attempts;
    if (access == StoreAccess::Write) {
        attempts.push_back({SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, false});
    } else {
        attempts.push_back({SQLITE_OPEN_READWRITE, false});
        attempts.push_back({SQLITE_OPEN_READONLY, false});
        // An immutable file is read without locks and without looking at its WAL. While a "-wal"
        // file is there it may hold commits not yet in the main file, so this attempt is left out.
        if (!fs::exists(path + "-wal", problem))
            attempts.push_back({SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, true});
    }
    std::unique_ptr<SqliteStore> store;
    bool empty = false;
    for (const Attempt& attempt : attempts) {
        sqlite3* db = nullptr;
        // Only the immutable attempt needs a URI, as that is how the option is passed; the others
        // give the path as it is.
        const std::string name = attempt.immutable ? "file:" + uriPath(path) + "?immutable=1" : path;
        const int code = sqlite3_open_v2(name.c_str(), &db, attempt.flags | SQLITE_OPEN_NOFOLLOW, nullptr);
        // The store takes the handle even when opening failed: SQLite still hands one back that
        // must be closed, and failure() reads its message from it.
        store = std::make_unique<SqliteStore>(db, path);
        if (code != SQLITE_OK) {
            error = store->failure(code, "open");
        } else {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, busyTimeoutMs);
            if (store->judgeContent(empty, error))
                break;
        }
        // Another way of opening can help only where access was the trouble. A locked, damaged or
        // foreign file would be no different the next time, so the loop ends there with that
        // error.
        const bool unopenable = store->lastCode_ == SQLITE_CANTOPEN || store->lastCode_ == SQLITE_READONLY ||
                                store->lastCode_ == SQLITE_PERM;
        // This closes the connection before the next attempt, and after the last one the null
        // pointer tells the code below that none succeeded.
        store.reset();
        if (!unopenable)
            break;
    }
    if (store == nullptr) {
        // SQLite tells a read-only file system as a side file it could not open; the file says why.
        if (access == StoreAccess::Write && exists && error.failure != StoreFailure::ReadOnly) {
            // The mode "r+b" asks for write access but neither creates nor truncates the file, so
            // the probe leaves its content alone.
            if (std::FILE* probe = std::fopen(path.c_str(), "r+b"); probe != nullptr)
                std::fclose(probe);
            else if (errno == EROFS || errno == EACCES || errno == EPERM)
                error = {StoreFailure::ReadOnly, path + " cannot be written (read-only): " + std::strerror(errno)};
        }
        return nullptr;
    }
    // A new or older store goes through the locked setup, which also turns on WAL; a current one
    // needs only WAL. A reader changes nothing, so it may be handed an empty or older store as it
    // stands.
    if (access == StoreAccess::Write && (empty || store->version_ < storeSchemaVersion)) {
        if (!store->prepareForWriting(error))
            return nullptr;
    } else if (access == StoreAccess::Write && !store->useWal(error)) {
        return nullptr;
    }
    return store;
}
