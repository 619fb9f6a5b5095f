// The store of sessions on a PostgreSQL server, for a site whose nodes cannot share a file: the
// same tables and statements as the SQLite file (store_schema.h). Each add is one transaction;
// writers of one series or machine class meet on the tables' unique keys (ON CONFLICT DO
// NOTHING waits for the other writer and then finds its row), and series are taken in one order,
// so that concurrent writers neither fail nor lose a row. A transaction the server ends as a
// deadlock or a serialization failure is run again from its start.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "results/history/database_stores.h"
#include "results/history/libpq_functions.h"
#include "results/history/store_schema.h"
#include "results/history/store_time.h"

namespace {

// Counts tries, the first included: addSessions runs attempts 0 to 7 and returns the eighth one's
// failure.
constexpr int retriesOfConflicts = 8;

// The URL without its password, as messages show it.
std::string withoutPassword(const std::string& url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const std::size_t authority = scheme + 3;
    const std::size_t at = url.find('@', authority);
    const std::size_t slash = url.find('/', authority);
    // An @ behind the first slash belongs to the path, not to a user's name, so there is nothing
    // to take out.
    if (at == std::string::npos || (slash != std::string::npos && slash < at))
        return url;
    const std::size_t colon = url.find(':', authority);
    if (colon == std::string::npos || colon > at)
        return url;
    // The cut runs from the colon up to the @, which stays: u:p@host becomes u@host. In
    // u@host:5432 the first colon lies behind the @ and is the port's, so that URL was returned
    // whole above.
    return url.substr(0, colon) + url.substr(at);
}

// libpq's message on one line: it breaks a message into lines with a tab before the hint.
std::string oneLine(const char* message)
{
    std::string line;
    bool space = false;
    for (const char* at = message != nullptr ? message : ""; *at != '\0'; ++at) {
        if (*at == '\n' || *at == '\t' || *at == ' ' || *at == '\r') {
            // Blanks are only remembered here and written as one space before the next visible
            // character, so those at the start and end vanish: "a", line end, tab, "b", line end
            // gives "a b".
            space = !line.empty();
            continue;
        }
        if (space)
            line += ' ';
        space = false;
        line += *at;
    }
    return line;
}

// Seventeen significant digits bring a finite double back unchanged when it is read again. The
// number must be present, as the optional is read unchecked; Parameters::number tests it first.
std::string numberText(const std::optional<double>& number)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", *number);
    return text;
}

// One statement's parameters, as text (NULL where none) or, for the results file, raw bytes.
struct Parameters {
    // values and binary grow together, one entry each per parameter, because execute hands them to
    // libpq as parallel arrays. The order of the calls is the order of the statement's $1, $2 and
    // so on.
    std::vector<std::optional<std::string>> values;
    std::vector<int> binary;
    Parameters& text(const std::string& value)
    {
        values.emplace_back(value);
        binary.push_back(0);
        return *this;
    }
    Parameters& integer(long long value) { return text(std::to_string(value)); }
    Parameters& number(const std::optional<double>& value)
    {
        // NaN and the infinities become NULL like a missing number. eachMachine reads a NULL upper
        // limit back as infinity, so an interval without an upper end survives the store.
        values.push_back(value && std::isfinite(*value) ? std::optional<std::string>(numberText(value)) : std::nullopt);
        binary.push_back(0);
        return *this;
    }
    Parameters& bytes(const std::string& value)
    {
        values.emplace_back(value);
        // Format 1 makes libpq send the value by its length, so a results file may hold NULs; a
        // text parameter would end at the first one.
        binary.push_back(1);
        return *this;
    }
};

// Owns one PGresult and clears it once; copying is deleted because two owners would free it twice.
// A null result, libpq's answer when it has no memory, needs no case of its own: PQclear ignores
// it and PQresultStatus calls it a fatal error, so fine() is false.
class Result {
public:
    explicit Result(PGresult* result) : result_(result) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() { libpq().PQclear(result_); }
    PGresult* get() const { return result_; }
    bool fine() const
    {
        const ExecStatusType status = libpq().PQresultStatus(result_);
        // COMMAND_OK is the answer to statements without rows, such as BEGIN; TUPLES_OK to those
        // that can return rows, even when there are none.
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    int rows() const { return libpq().PQntuples(result_); }
    std::string text(int row, int column) const
    {
        // A NULL column reads as empty text here; null() tells the two apart.
        return std::string(libpq().PQgetvalue(result_, row, column), static_cast<std::size_t>(libpq().PQgetlength(result_, row, column)));
    }
    bool null(int row, int column) const { return libpq().PQgetisnull(result_, row, column) != 0; }
    std::optional<double> number(int row, int column) const
    {
        if (null(row, column))
            return std::nullopt;
        return std::strtod(libpq().PQgetvalue(result_, row, column), nullptr);
    }
    long long integer(int row, int column) const { return std::atoll(libpq().PQgetvalue(result_, row, column)); }
    std::string state() const
    {
        // The server's five-character SQLSTATE, which failure and the retries in addSessions
        // choose by; empty where libpq itself failed and the server sent no code.
        const char* code = libpq().PQresultErrorField(result_, PG_DIAG_SQLSTATE);
        return code == nullptr ? std::string() : code;
    }

private:
    PGresult* result_;
};

// Owns the connection and closes it. Statements share that one connection, so a BEGIN run through
// execute covers the statements after it until COMMIT or ROLLBACK. version_ is 0 while the
// database has no tables, and the reading methods then give nothing without asking the server.
class PostgresStore final : public SessionStore {
public:
    PostgresStore(PGconn* connection, std::string name) : connection_(connection), name_(std::move(name)) {}
    ~PostgresStore() override { libpq().PQfinish(connection_); }

    std::string name() const override { return name_; }

    // The pointers collected here lead into parameters, which outlives the call, so no value is
    // copied. A null pointer is sent as NULL. The parameters' types are left to the server, and
    // the last 0 asks for results as text.
    Result execute(const char* text, const Parameters& parameters = {})
    {
        std::vector<const char*> values;
        std::vector<int> lengths;
        for (const auto& value : parameters.values) {
            values.push_back(value ? value->data() : nullptr);
            lengths.push_back(value ? static_cast<int>(value->size()) : 0);
        }
        return Result(libpq().PQexecParams(connection_, text, static_cast<int>(values.size()), nullptr, values.data(),
                                   lengths.data(), parameters.binary.data(), 0));
    }

    // Call it before the next statement on the connection: PQerrorMessage holds the text of the
    // latest operation only, so a ROLLBACK run first would replace the cause.
    StoreError failure(const Result& result, const char* doing) const
    {
        const std::string state = result.state();
        const std::string detail = oneLine(libpq().PQerrorMessage(connection_));
        // Tested before the codes, because a broken connection may leave a result without an
        // SQLSTATE, which would end as Other.
        if (libpq().PQstatus(connection_) != CONNECTION_OK)
            return {StoreFailure::Unreachable, "lost the connection to " + name_ + ": " + detail};
        if (state == "53100")
            return {StoreFailure::Full, "the disk of the server of " + name_ + " is full: " + detail};
        // 25006 is a write in a read-only transaction, 42501 a missing privilege.
        if (state == "25006" || state == "42501")
            return {StoreFailure::ReadOnly, name_ + " cannot be written: " + detail};
        // In turn: a lock not had in time, a deadlock, a serialization failure, a cancelled
        // statement. addSessions runs the second and third again, so they reach the user only once
        // its tries are used up.
        if (state == "55P03" || state == "40P01" || state == "40001" || state == "57014")
            return {StoreFailure::Locked, name_ + " is locked by another writer: " + detail};
        // Class XX holds the server's internal errors, corrupted data and indexes among them.
        if (state.rfind("XX", 0) == 0)
            return {StoreFailure::Damaged, name_ + " is damaged: " + detail};
        return {StoreFailure::Other, "cannot " + std::string(doing) + " " + name_ + ": " + detail};
    }

    // Sets empty where the current schema has no tables, and leaves version_ alone then; otherwise
    // storeVersionOf judges the facts read. A writer may come here twice: on opening, and again
    // from prepareForWriting under its lock.
    bool judgeContent(bool& empty, StoreError& error)
    {
        const Result tables = execute(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema()");
        if (!tables.fine()) {
            error = failure(tables, "read");
            return false;
        }
        empty = tables.rows() == 0;
        if (empty)
            return true;
        bool ours = false;
        for (int row = 0; row < tables.rows(); ++row)
            ours = ours || tables.text(row, 0) == "store_facts";
        std::map<std::string, std::string> known;
        // The facts are read only where their table is listed. Selecting from a missing table is
        // an error of its own, and another program's database would be reported as a failed read.
        if (ours) {
            const Result facts = execute(storeSql::storeFacts);
            if (!facts.fine()) {
                error = failure(facts, "read");
                return false;
            }
            for (int row = 0; row < facts.rows(); ++row)
                known[facts.text(row, 0)] = facts.text(row, 1);
        }
        return storeVersionOf(known, name_,
                              "a database of another program (it holds no store of sessions)",
                              version_, error);
    }

    // The tables, made once: the first writers queue on one advisory lock and each looks again
    // inside its transaction.
    bool prepareForWriting(StoreError& error)
    {
        // Records the error at once, while the connection still holds this statement's message.
        const auto step = [&](const std::string& text) {
            const Result result = execute(text.c_str());
            if (!result.fine())
                error = failure(result, "make the tables of");
            return result.fine();
        };
        // The lock belongs to the transaction, so COMMIT or ROLLBACK releases it with no unlock to
        // forget. Writers queue on it only as long as they all use the same number.
        bool done = step("BEGIN") && step("SELECT pg_advisory_xact_lock(7356104111)");
        bool empty = false;
        // A writer that waited may find the tables made meanwhile: empty is then false and
        // version_ current, both loops below do nothing, and only the COMMIT is left.
        done = done && judgeContent(empty, error);
        if (done && empty)
            for (const std::string& statement : schemaStatements(SqlDialect::Postgres))
                if (!(done = step(statement)))
                    break;
        // Each pass raises the tables by one version and records it: from version 1 to a
        // storeSchemaVersion of 3, the passes for 1 and 2 write '2' and '3'. Tables made just
        // above skip this, as empty is still true.
        for (int version = version_; done && !empty && version < storeSchemaVersion; ++version) {
            for (const std::string& statement : upgradeStatements(SqlDialect::Postgres, version))
                if (!(done = step(statement)))
                    break;
            done = done && step("UPDATE store_facts SET value = '" + std::to_string(version + 1) +
                                "' WHERE name = 'schema_version'");
        }
        if (done && step("COMMIT")) {
            // Set only after the COMMIT, since a rolled-back upgrade leaves the tables at their
            // old version.
            version_ = storeSchemaVersion;
            return true;
        }
        // The temporary Result frees the answer at once. Its status is not looked at, because
        // error already holds the cause.
        Result(libpq().PQexec(connection_, "ROLLBACK"));
        return false;
    }

    // All or nothing: the sessions of one call share a transaction, and on false outcomes holds
    // one blank entry per session.
    bool addSessions(const std::vector<StoredSession>& sessions, std::vector<AddOutcome>& outcomes,
                     StoreError& error) override
    {
        for (int attempt = 0;; ++attempt) {
            outcomes.assign(sessions.size(), AddOutcome{});
            std::string state;
            if (addInTransaction(sessions, outcomes, error, state))
                return true;
            Result(libpq().PQexec(connection_, "ROLLBACK"));
            // The failed try may have marked sessions as added before a later statement failed;
            // the ROLLBACK undid them, so their marks go too.
            outcomes.assign(sessions.size(), AddOutcome{});
            // Only a deadlock or a serialization failure is worth another run, because the
            // transaction itself was sound and merely met other writers. A 55P03 has already
            // waited out the lock timeout.
            if ((state != "40P01" && state != "40001") || attempt + 1 == retriesOfConflicts ||
                libpq().PQstatus(connection_) != CONNECTION_OK)
                return false;
        }
    }

    // Lists the series first, then reads each one's points and hands them to take in groups, one
    // machine a call. take gets the group by reference and may change it, as it is cleared
    // afterwards.
    bool eachMachine(const SeriesFilter& filter, const std::function<bool(std::vector<Series>&)>& take,
                     StoreError& error) override
    {
        if (!version_)
            return true;
        const Result all = execute(storeSql::allSeries);
        if (!all.fine()) {
            error = failure(all, "read");
            return false;
        }
        // Holds only series the filter takes, each with its id as text, so the entry after the
        // current one is the next series to be handed on, and the look ahead below finds the true
        // end of a group.
        std::vector<std::pair<std::string, Series>> listed;
        for (int row = 0; row < all.rows(); ++row) {
            Series series;
            series.machineClass = all.text(row, 1);
            series.node = all.text(row, 2);
            series.build = all.text(row, 4);
            const std::string figure = all.text(row, 6);
            series.figure = seriesFigureLabel(figure, all.text(row, 7), all.text(row, 5));
            series.unit = all.text(row, 8);
            series.higherIsBetter = all.integer(row, 9) != 0;
            if (!filterTakes(filter, figure, series))
                continue;
            listed.emplace_back(all.text(row, 0), std::move(series));
        }
        std::vector<Series> machine;
        for (std::size_t at = 0; at < listed.size(); ++at) {
            Series& series = listed[at].second;
            const Result points = execute(storeSql::seriesPoints, Parameters().text(listed[at].first));
            if (!points.fine()) {
                error = failure(points, "read");
                return false;
            }
            for (int row = 0; row < points.rows(); ++row) {
                SessionPoint point;
                point.session = points.text(row, 0);
                point.started = points.text(row, 1);
                point.estimate = points.number(row, 2);
                point.low = points.number(row, 3).value_or(0.0);
                // The counterpart of Parameters::number: a NULL upper limit means none, and a NULL
                // lower one reads as 0. A missing estimate stays empty instead.
                point.high = points.number(row, 4).value_or(HUGE_VAL);
                // A negative count would turn into a huge one when cast to std::size_t, so it is
                // raised to 0 first.
                point.runs = static_cast<std::size_t>(std::max(0LL, points.integer(row, 5)));
                series.points.push_back(std::move(point));
            }
            machine.push_back(std::move(series));
            // Compares machine.back(), because series has been moved from by now; the next entry
            // is still whole. A null pointer stands for no next series.
            if (endsMachine(machine.back(), at + 1 < listed.size() ? &listed[at + 1].second : nullptr)) {
                // false from take is the caller's wish to stop, not a failure, so the method still
                // returns true.
                if (!take(machine))
                    return true;
                machine.clear();
            }
        }
        return true;
    }

    // Asks the server for newest plus the number left out, as those may be among the newest: for 5
    // sessions with 2 left out it fetches up to 7 and still has 5 after dropping both.
    bool sessionsOfClass(const std::string& machineClass, const std::vector<std::string>& leftOut,
                         std::size_t newest, const std::function<void(const StoredResults&)>& take,
                         StoreError& error) override
    {
        if (!version_)
            return true;
        // The results come back as raw bytes: a text result would be the bytes in hexadecimal.
        const std::string limit = std::to_string(newest + leftOut.size());
        std::vector<const char*> values = {machineClass.c_str(), limit.c_str()};
        // Lengths and formats may be null because both parameters are text ended by a NUL.
        const Result sessions(libpq().PQexecParams(connection_, storeSql::classSessions, 2, nullptr, values.data(), nullptr,
                                           nullptr, 0));
        std::size_t taken = 0;
        if (!sessions.fine()) {
            error = failure(sessions, "read");
            return false;
        }
        for (int row = 0; row < sessions.rows(); ++row) {
            StoredResults results{sessions.text(row, 0), sessions.text(row, 1), {}};
            if (std::find(leftOut.begin(), leftOut.end(), results.contentHash) != leftOut.end())
                continue;
            // Counts only sessions not left out, and is needed when fewer were dropped than the
            // limit allowed for: with newest 2, the third such row finds taken at 2 and ends the
            // loop.
            if (taken++ == newest)
                break;
            std::size_t length = 0;
            // The query asks for text results, so the file's column arrives in bytea's escaped
            // form. PQunescapeBytea decodes it into a buffer of its own, which PQfreemem must
            // release; the copy goes by length because the file may hold NULs.
            unsigned char* bytes = libpq().PQunescapeBytea(
                reinterpret_cast<const unsigned char*>(libpq().PQgetvalue(sessions.get(), row, 2)), &length);
            if (bytes == nullptr) {
                error = {StoreFailure::Other, "cannot read " + name_ + ": out of memory"};
                return false;
            }
            results.resultsFile.assign(reinterpret_cast<const char*>(bytes), length);
            libpq().PQfreemem(bytes);
            take(results);
        }
        return true;
    }

    // Public because openPostgresStore compares it with storeSchemaVersion to decide whether the
    // tables need an upgrade.
    int version_ = 0;

private:
    // One id from a statement that returns at most one row (0 for none); false on an error, with
    // the error's SQLSTATE in state.
    bool single(const char* text, const Parameters& parameters, long long& id, StoreError& error, std::string& state)
    {
        const Result result = execute(text, parameters);
        if (!result.fine()) {
            error = failure(result, "write");
            state = result.state();
            return false;
        }
        // BEGIN, COMMIT and inserts without a returned id end here with 0, which is why callers
        // pass ignored for them.
        id = result.rows() > 0 ? result.integer(0, 0) : 0;
        return true;
    }

    // Leaves the transaction open when it returns false, so the caller must send ROLLBACK; state
    // then says whether another try makes sense.
    bool addInTransaction(const std::vector<StoredSession>& sessions, std::vector<AddOutcome>& outcomes,
                          StoreError& error, std::string& state)
    {
        long long ignored = 0;
        if (!single("BEGIN", {}, ignored, error, state))
            return false;
        // One time for all the sessions of a try, taken anew when the transaction is run again.
        const std::string added = utcNowText();
        using SeriesKey = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>;
        for (std::size_t at = 0; at < sessions.size(); ++at) {
            const StoredSession& session = sessions[at];
            // Looked up before anything is inserted, so content already stored costs one query.
            // The same content twice in one call is found as well, because a transaction sees its
            // own rows.
            const Result found = execute(storeSql::findSession, Parameters().text(session.contentHash));
            if (!found.fine()) {
                error = failure(found, "read");
                state = found.state();
                return false;
            }
            if (found.rows() > 0) {
                outcomes[at].addedBefore = found.text(0, 0) + " from " + found.text(0, 1);
                continue;
            }
            long long classId = 0;
            // An insert that meets an existing class does nothing and gives no id, so the id is
            // taken from the second statement whether the class is new or old.
            if (!single(storeSql::addClass, Parameters().text(session.machineClass), ignored, error, state) ||
                !single(storeSql::findClass, Parameters().text(session.machineClass), classId, error, state))
                return false;
            long long sessionId = 0;
            // The calls below fill the statement's parameters by position, from the content hash
            // as the first to the results file as the eleventh; a new field must take the same
            // place in both.
            Parameters row;
            row.text(session.contentHash).text(session.started).text(added).text(session.addedFrom).integer(classId);
            row.text(session.node).text(session.host).text(session.generator).integer(session.interrupted);
            row.text(session.machineJson).bytes(session.resultsFile);
            if (!single(storeSql::addSession, row, sessionId, error, state))
                return false;
            if (sessionId == 0) {
                // Another writer stored the same content since this one looked.
                outcomes[at].addedBefore = "just now by another writer";
                continue;
            }
            // Holds only once the COMMIT succeeds; addSessions clears it otherwise.
            outcomes[at].added = true;
            for (const StoredBuild& build : session.builds) {
                Parameters values;
                values.integer(sessionId).text(build.build).text(build.program).text(build.flags).text(build.fileMb);
                values.integer(build.runs).integer(build.failed);
                if (!single(storeSql::addBuild, values, ignored, error, state))
                    return false;
            }
            // Series in one order for every writer, so that two never wait on each other's rows.
            std::vector<const StoredFigure*> figures;
            for (const StoredFigure& figure : session.figures)
                figures.push_back(&figure);
            // Node and machine class are left out of the key because the figures of one session
            // share them.
            const auto keyOf = [](const StoredFigure* f) {
                return SeriesKey(f->program, f->build, f->fileMb, f->figure, f->recordSize, f->unit);
            };
            // Sorts pointers, so the caller's session keeps its order and no figure is copied.
            std::sort(figures.begin(), figures.end(),
                      [&](const StoredFigure* a, const StoredFigure* b) { return keyOf(a) < keyOf(b); });
            for (const StoredFigure* figure : figures) {
                Parameters key;
                key.integer(classId).text(session.node).text(figure->program).text(figure->build).text(figure->fileMb);
                key.text(figure->figure).text(figure->recordSize).text(figure->unit);
                // The insert takes a ninth parameter, higherIsBetter, that the search does not: it
                // is stored with a series but is no part of what identifies it, which is the eight
                // in key.
                Parameters series = key;
                series.integer(figure->higherIsBetter);
                long long seriesId = 0;
                if (!single(storeSql::addSeries, series, ignored, error, state) ||
                    !single(storeSql::findSeries, key, seriesId, error, state))
                    return false;
                Parameters estimate;
                estimate.integer(seriesId).integer(sessionId).text(figure->estimator).number(figure->estimate);
                estimate.number(figure->low).number(figure->high).integer(figure->runs).integer(figure->missing);
                if (!single(storeSql::addEstimate, estimate, ignored, error, state))
                    return false;
            }
        }
        // A COMMIT can fail too, and passes its SQLSTATE on like any other statement, so a
        // serialization failure found this late is also run again.
        return single("COMMIT", {}, ignored, error, state);
    }

    PGconn* connection_;
    std::string name_;
};

}  // namespace

// Goes from library to connection to a look at the tables, and makes or upgrades them only for a
// writer. Each nullptr comes with error filled in.
std::unique_ptr<SessionStore> openPostgresStore(const std::string& url, StoreAccess access, StoreError& error)
{
    if (std::string problem; !loadLibpq(problem)) {
        error = {StoreFailure::Unreachable, "cannot reach " + withoutPassword(url) + ": " + problem};
        return nullptr;
    }
    PGconn* connection = libpq().PQconnectdb(url.c_str());
    // Takes the connection before its status is known, so that each return below closes it through
    // the destructor: libpq wants PQfinish even after a failed connect, and ignores a null
    // pointer.
    auto store = std::make_unique<PostgresStore>(connection, withoutPassword(url));
    if (connection == nullptr || libpq().PQstatus(connection) != CONNECTION_OK) {
        const std::string detail = connection != nullptr ? oneLine(libpq().PQerrorMessage(connection)) : "out of memory";
        error = {StoreFailure::Unreachable, "cannot reach " + store->name() + ": " + detail};
        return nullptr;
    }
    // A writer that finds a table locked gives up after the same wait as SQLite's, rather than hang;
    // notices (the server's chatter) stay off standard error.
    libpq().PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    // A wait beyond this ends the statement with 55P03, which failure reports as Locked.
    Result(libpq().PQexec(connection, "SET lock_timeout = '5s'"));
    bool empty = false;
    if (!store->judgeContent(empty, error))
        return nullptr;
    // version_ is still 0 here, so the reading methods return without querying tables that do not
    // exist.
    if (empty && access == StoreAccess::Read) {
        return store;  // no tables yet: a store of no series
    }
    // Only a writer changes the tables; a reader takes an older version as it stands.
    if (access == StoreAccess::Write && (empty || store->version_ < storeSchemaVersion) &&
        !store->prepareForWriting(error))
        return nullptr;
    return store;
}
