// benchlog history end to end, on results files of one real benchlog run of orvane made into
// sessions of other days and nodes: a session known by its content; every fault of the store's
// file (a link, a FIFO, a folder, a device, damage, another program's database, a newer schema, a
// lock, a full disk, a read-only store) told with status 2 and the store left as it was;
// concurrent writers on one SQLite file and on a real PostgreSQL server started here; the same
// series from either database; show's outputs; check's statuses and JSON; compare taking its
// history from a store.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "results/report/document_reader.h"
#include "results/tests/manual_page.h"
#include "testing/chart_screenshot.h"
#include "testing/postgres_server.h"
#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/started_program.h"
#include "testing/test_directory.h"
#include "testing/xml_document.h"

namespace {

std::string benchlogPath()
{
    return std::string(programDirectory) + "/benchlog";
}

// An empty BENCHLOG_DB goes in after the caller's own variables, so a store named in the tester's
// environment is not picked up and each test works on the store it gives with --db. A test that
// needs a value in that variable must call runProgram itself, as
// TheDefaultStoreFollowsTheEnvironment does.
ProgramRun benchlog(std::vector<std::string> arguments, RunOptions options = {})
{
    options.arguments = std::move(arguments);
    options.environment.push_back({"BENCHLOG_DB", ""});
    return runProgram(benchlogPath(), options);
}

// The first list is taken by value and returned longer, so the caller's own list stays as it was
// and can be used for several commands.
std::vector<std::string> with(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// One statement on an SQLite file, from the test's side of it.
std::string sqliteValue(const std::string& path, const std::string& query)
{
    // The answer is the first column of the first row as text. A file that does not open, a
    // statement that does not compile, no row and NULL all give the empty string, so callers
    // compare with a definite value such as "1", which none of these can match by chance.
    sqlite3* db = nullptr;
    std::string value;
    // Opened read-only and without the create flag: a missing store stays missing and gives an
    // empty answer, where a plain sqlite3_open would make an empty file at that path.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // The text belongs to the statement and is gone once it is finalized, so it is copied into
        // value first. Finalizing a null statement, as after a failed prepare, does nothing.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// Unlike sqliteValue this opens for writing and makes the file when it is absent, which the
// "foreign" case needs. The ASSERT returns from this helper alone; the calling test goes on with a
// failure recorded.
void sqliteRun(const std::string& path, const std::string& statements)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}


// A session whose node and build names hold ESC, CR, LF, a byte that is not UTF-8 and an escaped
// NUL, as a document may.
std::string hostileSession(const JsonValue& real, const std::string& folder)
{
    // The name goes in as a plain marker and is swapped for the hostile bytes in the finished
    // text, since dump refuses a string that is not valid UTF-8. The marker must therefore occur
    // nowhere earlier in the document, as only its first occurrence is replaced.
    JsonValue document = real;
    document["started"] = "2026-12-20T02:00:00";
    document["machine"]["scheduler"] = {{"system", "slurm"}, {"node", "HOSTILE_NODE"}, {"job_id", "7"}};
    std::string text = document.dump(1);
    const std::string hostile = "n\x1b[31m\xff\r\nx\\u0000y";
    text.replace(text.find("HOSTILE_NODE"), std::strlen("HOSTILE_NODE"), hostile);
    const std::string path = folder + "/hostile-\x1b\xff.json";
    writeWholeFile(path, text);
    return path;
}

// No control byte but the line ends, and valid UTF-8 throughout.
void expectPrintable(const std::string& text, const std::string& what)
{
    // The cast comes first because char may be signed: a byte such as 0xc3 would then be -61,
    // below 0x20, and each letter outside ASCII would count as a control byte.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7f) << what << ": byte " << int(byte);
    }
    // Wrapping the whole text as one JSON string and dumping it makes the JSON library check the
    // UTF-8: dump throws on a malformed sequence.
    EXPECT_NO_THROW((void)JsonValue(text).dump()) << what << ": not UTF-8";
}

// One real benchlog run is made for the whole suite and parsed once; the tests derive their
// sessions from copies of it, changing the day, the node and the figures. That saves a run for
// each test and keeps everything but the changed fields equal between sessions. HistoryServer
// builds on the same two statics.
class HistoryStore : public ::testing::Test {
protected:
    // Runs benchlog directly with five repeats at size 1 and keeps the parsed results in real.
    // ORVANE_DRIVES points at the suite's own folder, where the subfolder d has to be there before
    // the run starts.
    static void SetUpTestSuite()
    {
        base = new TestDirectory;
        std::filesystem::create_directory(base->path + "/d");
        RunOptions options;
        options.arguments = {"run", "--programs", "orvane", "--size", "1", "--repeat", "5", "-o", base->path + "/real.json"};
        options.environment = {{"ORVANE_DRIVES", base->path}};
        const ProgramRun ran = runProgram(benchlogPath(), options);
        ASSERT_EQ(ran.exitStatus, 0) << describeEnding(ran) << ran.standardError;
        real = new JsonValue(JsonValue::parse(readWholeFile(base->path + "/real.json")));
    }
    // HistoryServer calls this as well, so base and real are made and deleted once for each suite;
    // the pointers are good only between a suite's set-up and its teardown.
    static void TearDownTestSuite()
    {
        delete real;
        delete base;
    }

    // A session of day (1 to 28) on node, its figures times factor, as a results file in folder.
    static std::string sessionFile(const std::string& folder, int day, const std::string& node = "n1",
                                   double factor = 1.0)
    {
        // The document is a copy, so real stays as it was measured. The text depends on day, node
        // and factor alone: asking twice for the same three gives the same bytes, which the store
        // then knows as a session it already has.
        JsonValue document = *real;
        char started[32];
        // The day is padded to two digits so that the times have one width and sort as text in the
        // order of the days: "2026-12-09" comes before "2026-12-10".
        std::snprintf(started, sizeof started, "2026-12-%02dT02:00:00", day);
        document["started"] = started;
        document["machine"]["scheduler"] = {{"system", "slurm"}, {"node", node}, {"job_id", "7"}};
        // The interval is scaled along with the estimate, so its relative width stays: 10 within 9
        // to 11 becomes 20 within 18 to 22 at factor 2. A bound that is absent or null is left
        // alone.
        for (JsonValue& entry : document["statistics"])
            for (const char* key : {"estimate", "ci_low", "ci_high"})
                if (entry.contains(key) && entry[key].is_number())
                    entry[key] = entry[key].get<double>() * factor;
        // The factor is not part of the name: a second call with the same folder, node and day
        // writes over the first file, even where its figures differ.
        const std::string path = folder + "/" + node + "-" + std::to_string(day) + ".json";
        writeWholeFile(path, document.dump(1));
        return path;
    }

    // The folder of the real run, kept for the whole suite; a test puts its own files in a
    // TestDirectory of its own.
    static TestDirectory* base;
    // The parsed results of that run. Tests read it or copy it and must not change it, since the
    // tests after them start from the same document.
    static JsonValue* real;
};
TestDirectory* HistoryStore::base = nullptr;
JsonValue* HistoryStore::real = nullptr;

// How many sessions show's JSON holds in its first series.
std::size_t sessionsShown(const std::string& db)
{
    // Limited to the figure "total", so that the first series is one of that figure. A show that
    // fails and a store without such a series both give 0, so a caller expecting a positive count
    // fails in either case.
    const ProgramRun shown = benchlog({"history", "show", "--db", db, "--json", "--figure", "total"});
    if (shown.exitStatus != 0)
        return 0;
    const JsonValue document = JsonValue::parse(shown.standardOutput);
    return document["series"].empty() ? 0 : document["series"][0]["sessions"].size();
}

TEST_F(HistoryStore, ASessionIsKnownByItsContentAndTheCommandSaysSo)
{
    TestDirectory directory;
    const std::string db = directory.path + "/history.sqlite";
    const std::string first = sessionFile(directory.path, 1);
    // Three more names for the same bytes: the copy is a separate file, the hard link is the same
    // file, and the symbolic link leads to it. Each must be recognized by what it holds, so
    // neither a new path nor a new inode may count as a new session.
    std::filesystem::copy_file(first, directory.path + "/copy.json");
    std::filesystem::create_symlink(first, directory.path + "/link.json");
    std::filesystem::create_hard_link(first, directory.path + "/hard.json");
    const ProgramRun added = benchlog({"history", "add", "--db", db, first});
    ASSERT_EQ(added.exitStatus, 0) << added.standardError;
    EXPECT_NE(added.standardOutput.find("stored as session"), std::string::npos) << added.standardOutput;
    for (const char* again : {"/copy.json", "/link.json", "/hard.json"}) {
        const ProgramRun repeated = benchlog({"history", "add", "--db", db, directory.path + again});
        // A repeat is no error: the status stays 0 and only the message tells it from a first add,
        // so a script may add the same file again without special care.
        EXPECT_EQ(repeated.exitStatus, 0) << again << repeated.standardError;
        EXPECT_NE(repeated.standardOutput.find("already stored"), std::string::npos) << again << repeated.standardOutput;
    }
    // Twice in one command, beside a new one: the new one stored, the same content once.
    const ProgramRun both = benchlog({"history", "add", "--db", db, first, sessionFile(directory.path, 2), first});
    EXPECT_EQ(both.exitStatus, 0) << both.standardError;
    // Three files were named, but day 1 was in the store before the command and is named twice in
    // it, so day 2 is the one row added: 1 + 1 = 2.
    EXPECT_EQ(sqliteValue(db, "SELECT count(*) FROM session"), "2");
    EXPECT_EQ(sessionsShown(db), 2u);
    // The file itself is kept, byte for byte.
    EXPECT_EQ(sqliteValue(db, "SELECT results FROM session ORDER BY started LIMIT 1"), readWholeFile(first));
}

// The rows go down the order of precedence: BENCHLOG_DB wins over HOME, XDG_DATA_HOME wins over
// HOME, and HOME alone leads to .local/share. An empty XDG_DATA_HOME counts as not set. The
// folders data and home do not exist beforehand, so the last two rows also need benchlog to make
// the store's parent folders.
TEST_F(HistoryStore, TheDefaultStoreFollowsTheEnvironment)
{
    TestDirectory directory;
    const std::string session = sessionFile(directory.path, 1);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> environment;
        std::string expected;
    };
    const Case cases[] = {
        {"BENCHLOG_DB", {{"BENCHLOG_DB", directory.path + "/named.sqlite"}, {"HOME", directory.path + "/home"}},
         directory.path + "/named.sqlite"},
        {"XDG_DATA_HOME", {{"XDG_DATA_HOME", directory.path + "/data"}, {"HOME", directory.path + "/home"}},
         directory.path + "/data/benchlog/history.sqlite"},
        {"HOME", {{"XDG_DATA_HOME", ""}, {"HOME", directory.path + "/home"}},
         directory.path + "/home/.local/share/benchlog/history.sqlite"},
    };
    for (const Case& row : cases) {
        RunOptions options;
        options.arguments = {"history", "add", session};
        options.environment = row.environment;
        // These runs bypass benchlog(), which would blank the variable in the first row too. Rows
        // that do not set BENCHLOG_DB get it empty here, so a value from the tester's environment
        // cannot decide where the store goes.
        if (std::none_of(row.environment.begin(), row.environment.end(),
                         [](const auto& pair) { return pair.first == "BENCHLOG_DB"; }))
            options.environment.push_back({"BENCHLOG_DB", ""});
        const ProgramRun added = runProgram(benchlogPath(), options);
        EXPECT_EQ(added.exitStatus, 0) << row.name << added.standardError;
        EXPECT_TRUE(std::filesystem::is_regular_file(row.expected)) << row.name << ": " << row.expected;
    }
}

// Each fault at the store's place: status 2, a message naming it, nothing of it changed.
TEST_F(HistoryStore, EveryFaultOfTheStoreIsToldAndLeavesItAsItWas)
{
    TestDirectory directory;
    const std::string session = sessionFile(directory.path, 3);
    const std::string good = directory.path + "/good.sqlite";
    ASSERT_EQ(benchlog({"history", "add", "--db", good, sessionFile(directory.path, 1)}).exitStatus, 0);
    // Each row builds its fault in a fresh folder and hands back the path to give as --db; message
    // is the part of standard error that tells this fault from the others.
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> make;  // makes the fault in a folder, returns --db
        const char* message;
    };
    const Case cases[] = {
        {"link", [&](const std::string& at) {
             // Copying the one file is enough: when the last connection closes, SQLite moves the
             // write-ahead log into the database, so the finished add left the whole store in
             // good.sqlite.
             std::filesystem::copy_file(good, at + "/target.sqlite");
             std::filesystem::create_symlink(at + "/target.sqlite", at + "/store.sqlite");
             return at + "/store.sqlite"; }, "is a symbolic link"},
        {"dangling link", [&](const std::string& at) {
             std::filesystem::create_symlink(at + "/nowhere.sqlite", at + "/store.sqlite");
             return at + "/store.sqlite"; }, "is a symbolic link"},
        {"FIFO", [](const std::string& at) {
             mkfifo((at + "/store.sqlite").c_str(), 0600);
             return at + "/store.sqlite"; }, "is a FIFO"},
        {"folder", [](const std::string& at) {
             std::filesystem::create_directory(at + "/store.sqlite");
             return at + "/store.sqlite"; }, "is a folder"},
        {"device", [](const std::string&) { return std::string("/dev/full"); }, "not a regular file"},
        {"damaged", [](const std::string& at) {
             std::string bytes(8192, '\0');
             // A fixed pattern, the same in each run: the first bytes are 0, 138 and 25, which is
             // not the text that an SQLite file begins with.
             for (std::size_t i = 0; i < bytes.size(); ++i)
                 bytes[i] = static_cast<char>(i * 7919 % 251);
             writeWholeFile(at + "/store.sqlite", bytes);
             return at + "/store.sqlite"; }, "is damaged or no SQLite database"},
        {"cut short", [&](const std::string& at) {
             // SQLite's file header is 100 bytes long, so here the header is whole and all that
             // should follow it is gone: a file that looks like a database until its first page is
             // read.
             std::string bytes = readWholeFile(good);
             writeWholeFile(at + "/store.sqlite", bytes.substr(0, 100));
             return at + "/store.sqlite"; }, "damaged"},
        {"foreign", [](const std::string& at) {
             // A sound SQLite database that holds somebody else's table. An add must not create
             // its own tables beside it, which the comparison of the bytes further down would
             // show.
             sqliteRun(at + "/store.sqlite", "CREATE TABLE recipes (name TEXT); INSERT INTO recipes VALUES ('soup')");
             return at + "/store.sqlite"; }, "database of another program"},
        {"newer", [&](const std::string& at) {
             // A real store whose recorded schema version alone is raised to 99, so the refusal
             // has to come from that value and not from a difference in the tables.
             std::filesystem::copy_file(good, at + "/store.sqlite");
             sqliteRun(at + "/store.sqlite", "UPDATE store_facts SET value = '99' WHERE name = 'schema_version'");
             return at + "/store.sqlite"; }, "written by a newer benchlog"},
    };
    for (const Case& row : cases) {
        TestDirectory place;
        const std::string db = row.make(place.path);
        // symlink_status does not follow links, so the links count as no file here, as do the
        // FIFO, the folder and the device. Their contents are not read: opening the FIFO to read
        // would block the test itself. The damaged, cut, foreign and newer files are read and
        // compared afterwards.
        const bool file = std::filesystem::is_regular_file(std::filesystem::symlink_status(db));
        const std::string before = file ? readWholeFile(db) : "";
        // The three commands run one after another on the same fault, and the bytes are compared
        // after the last, so a change made by any of them is caught. show and check are held to it
        // as strictly as add.
        for (const char* command : {"add", "show", "check"}) {
            const std::vector<std::string> arguments =
                std::string(command) == "add" ? std::vector<std::string>{"history", "add", "--db", db, session}
                                              : std::vector<std::string>{"history", command, "--db", db};
            RunOptions options;
            options.timeoutSeconds = 30;  // a FIFO opened as a file would hang
            const ProgramRun ran = benchlog(arguments, options);
            EXPECT_EQ(ran.exitStatus, 2) << row.name << " " << command << ": " << describeEnding(ran);
            EXPECT_NE(ran.standardError.find(row.message), std::string::npos) << row.name << " " << command << ": "
                                                                               << ran.standardError;
            EXPECT_EQ(ran.standardOutput, "") << row.name << " " << command;
        }
        if (file) {
            EXPECT_EQ(readWholeFile(db), before) << row.name << ": the store was changed";
        }
        // A connection that switches to or uses write-ahead logging makes this file beside the
        // database; one left here would mean the refused store had been opened for work and not
        // put back.
        EXPECT_FALSE(std::filesystem::exists(db + "-wal")) << row.name;
    }
}

TEST_F(HistoryStore, ALockedStoreIsToldAfterTheBusyTimeoutAndNothingIsWritten)
{
    TestDirectory directory;
    const std::string db = directory.path + "/history.sqlite";
    ASSERT_EQ(benchlog({"history", "add", "--db", db, sessionFile(directory.path, 1)}).exitStatus, 0);
    // The lock is held by a connection of the test's own process, while benchlog is a separate
    // process and so meets it as it would meet any other program's.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const ProgramRun added = benchlog({"history", "add", "--db", db, sessionFile(directory.path, 2)});
    // Released before the checks, so that a failing one cannot leave the lock behind and the count
    // below is read from a free store.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(added.exitStatus, 2) << added.standardError;
    EXPECT_NE(added.standardError.find("is locked by another program"), std::string::npos) << added.standardError;
    EXPECT_NE(added.standardError.find("nothing was stored"), std::string::npos) << added.standardError;
    EXPECT_EQ(sqliteValue(db, "SELECT count(*) FROM session"), "1");
}

// A file size limit stands for the full disk: the write that crosses it fails as ENOSPC would.
TEST_F(HistoryStore, AFullDiskIsToldAndTheStoreKeepsWhatItHad)
{
    TestDirectory directory;
    const std::string db = directory.path + "/history.sqlite";
    ASSERT_EQ(benchlog({"history", "add", "--db", db, sessionFile(directory.path, 1)}).exitStatus, 0);
    const std::string before = readWholeFile(db);
    RunOptions options;
    // Each session's file fits beneath it (it is copied to a temporary file first); three in
    // one transaction do not.
    options.fileSizeLimit = static_cast<long long>(readWholeFile(sessionFile(directory.path, 2)).size()) + 8192;
    const ProgramRun added =
        benchlog({"history", "add", "--db", db, sessionFile(directory.path, 2), sessionFile(directory.path, 3),
                  sessionFile(directory.path, 4)}, options);
    EXPECT_EQ(added.exitStatus, 2) << added.standardError;
    EXPECT_NE(added.standardError.find("nothing was stored"), std::string::npos) << added.standardError;
    // The bytes of the main file do not show what a write-ahead log beside it may hold, so the
    // number of sessions is also asked through SQLite and then through benchlog itself, both of
    // which would see the log.
    EXPECT_EQ(readWholeFile(db), before);
    EXPECT_EQ(sqliteValue(db, "SELECT count(*) FROM session"), "1");
    EXPECT_EQ(sessionsShown(db), 1u);
    // A store made anew on the full disk holds its tables or is not there, never half a session;
    // it is not taken away, since another writer may have begun to use it meanwhile.
    const ProgramRun fresh = benchlog({"history", "add", "--db", directory.path + "/new.sqlite", sessionFile(directory.path, 4)},
                                      options);
    EXPECT_EQ(fresh.exitStatus, 2);
    // Both outcomes are allowed: no file at all, or a store whose session table is there and
    // empty. An empty answer from sqliteValue, as for a file without the table, fails the
    // comparison with "0".
    if (std::filesystem::exists(directory.path + "/new.sqlite")) {
        EXPECT_EQ(sqliteValue(directory.path + "/new.sqlite", "SELECT count(*) FROM session"), "0");
    }
}

// Read-only: as root the permission bits do not stop a write, so a read-only bind mount does.
TEST_F(HistoryStore, AReadOnlyStoreIsReadButNotWritten)
{
    TestDirectory directory;
    const std::string folder = directory.path + "/store";
    std::filesystem::create_directory(folder);
    const std::string db = folder + "/history.sqlite";
    ASSERT_EQ(benchlog({"history", "add", "--db", db, sessionFile(directory.path, 1)}).exitStatus, 0);
    bool mounted = false;
    // Root needs two mounts: the folder is bound onto itself, and only the remount makes that
    // mount read-only, since Linux does not apply the read-only flag while making a bind. If the
    // remount fails the bind is taken off again, so that the test's folder can be removed.
    if (geteuid() == 0) {
        mounted = mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted && mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            umount(folder.c_str());
            mounted = false;
        }
        if (!mounted)
            GTEST_SKIP() << "running as root, and a read-only bind mount could not be made here";
    } else {
        // The folder is closed to writing as well as the file, because SQLite makes its journal
        // and log files beside the database.
        chmod(db.c_str(), 0444);
        chmod(folder.c_str(), 0555);
    }
    const std::string before = readWholeFile(db);
    const ProgramRun added = benchlog({"history", "add", "--db", db, sessionFile(directory.path, 2)});
    const ProgramRun shown = benchlog({"history", "show", "--db", db, "--figure", "total"});
    const std::string after = readWholeFile(db);
    // Writing is allowed again before the first expectation, and after the bytes were read,
    // because the directory's cleanup has to delete what the folder holds.
    if (mounted)
        umount(folder.c_str());
    else
        chmod(folder.c_str(), 0755);
    EXPECT_EQ(added.exitStatus, 2) << added.standardError;
    EXPECT_NE(added.standardError.find("read-only"), std::string::npos) << added.standardError;
    EXPECT_EQ(after, before);
    // Nothing can be created beside the store here, neither a -wal nor a -shm file, and show must
    // read the sessions all the same.
    EXPECT_EQ(shown.exitStatus, 0) << shown.standardError;
}

// Writers started together, each with sessions of its own node: every session is stored.
void expectWritersLoseNothing(const std::string& db, const std::string& folder,
                              const std::function<std::string(const std::string&, int, const std::string&)>& sessionFile)
{
    // Ten writers with three sessions each make 30 adds. The store must hold nothing beforehand,
    // as the counts at the end are exact; sessionFile is handed in as a function because the
    // fixture's own is protected and this helper is no member of it.
    constexpr int writers = 10;
    constexpr int sessionsEach = 3;
    std::vector<std::vector<std::string>> files(writers);
    // All files are written before the first thread starts, so the threads spend their time in
    // benchlog alone and press on the store together.
    for (int writer = 0; writer < writers; ++writer)
        for (int day = 1; day <= sessionsEach; ++day)
            files[writer].push_back(sessionFile(folder, day, "node" + std::to_string(writer)));
    std::vector<ProgramRun> runs(writers);
    std::vector<std::thread> threads;
    // Each thread writes only to its own element of runs, which has its full size already, so no
    // lock is needed and nothing moves. The writer's number is captured by value because the
    // loop's variable goes on changing while the threads run.
    for (int writer = 0; writer < writers; ++writer)
        threads.emplace_back([&, writer] {
            // One session per command, so that the writers' transactions interleave.
            for (const std::string& file : files[writer]) {
                // Only the last run of each writer is kept. Returning at the first failure leaves
                // the failed run in its place, where a later success would have hidden it and its
                // message.
                runs[writer] = benchlog({"history", "add", "--db", db, file});
                if (runs[writer].exitStatus != 0)
                    return;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int writer = 0; writer < writers; ++writer)
        EXPECT_EQ(runs[writer].exitStatus, 0) << "writer " << writer << ": " << runs[writer].standardError;
    const ProgramRun shown = benchlog({"history", "show", "--db", db, "--json", "--figure", "total"});
    ASSERT_EQ(shown.exitStatus, 0) << shown.standardError;
    const JsonValue document = JsonValue::parse(shown.standardOutput);
    // With one figure chosen there is one series for each node, so ten series of three sessions
    // account for all 30. Counting inside the series also catches a session lost from one node and
    // doubled in another.
    ASSERT_EQ(document["series"].size(), static_cast<std::size_t>(writers));
    for (const JsonValue& series : document["series"])
        EXPECT_EQ(series["sessions"].size(), static_cast<std::size_t>(sessionsEach)) << series["node"];
}

// No store exists when the threads start, so the writers race to create the file and its tables
// too, and not only to add rows.
TEST_F(HistoryStore, ConcurrentWritersOnOneFileLoseNothing)
{
    TestDirectory directory;
    expectWritersLoseNothing(directory.path + "/history.sqlite", directory.path,
                             [](const std::string& folder, int day, const std::string& node) {
                                 return sessionFile(folder, day, node);
                             });
    // Write-ahead logging is recorded in the database file itself, so a new connection can ask for
    // it after all the writers have gone.
    EXPECT_EQ(sqliteValue(directory.path + "/history.sqlite", "PRAGMA journal_mode"), "wal");
}

TEST_F(HistoryStore, ShowWritesTheSeriesAsTableCsvJsonAndChart)
{
    TestDirectory directory;
    const std::string db = directory.path + "/history.sqlite";
    // Day 2 is given before day 1 on purpose: the order of the rows read back must come from the
    // sessions' start times and not from the order of adding.
    ASSERT_EQ(benchlog({"history", "add", "--db", db, sessionFile(directory.path, 2, "n1", 1.1),
                        sessionFile(directory.path, 1, "n1", 1.0)}).exitStatus, 0);
    const ProgramRun csv = benchlog({"history", "show", "--db", db, "--csv", "--figure", "total"});
    ASSERT_EQ(csv.exitStatus, 0) << csv.standardError;
    std::istringstream lines(csv.standardOutput);
    std::string header, day1, day2, more;
    std::getline(lines, header);
    std::getline(lines, day1);
    std::getline(lines, day2);
    EXPECT_EQ(header + "\n", "machine_class,node,build,figure,unit,session,started,estimate,ci_low,ci_high,runs\n");
    // Oldest first, whatever order they were added in.
    EXPECT_NE(day1.find("2026-12-01T02:00:00"), std::string::npos) << day1;
    EXPECT_NE(day2.find("2026-12-02T02:00:00"), std::string::npos) << day2;
    // One figure on one node with two sessions is a header and two rows; a third row would mean a
    // doubled session or a figure that was not asked for.
    EXPECT_FALSE(std::getline(lines, more) && !more.empty()) << more;

    const ProgramRun json = benchlog({"history", "show", "--db", db, "--json"});
    ASSERT_EQ(json.exitStatus, 0) << json.standardError;
    const JsonValue document = JsonValue::parse(json.standardOutput);
    EXPECT_EQ(document["format"], "benchlog history");
    // Without --figure there is one series for each entry of the results file's statistics, as
    // both sessions share their node, machine and build.
    EXPECT_EQ(document["series"].size(), real->at("statistics").size());
    for (const char* key : {"machine_class", "node", "build", "figure", "unit", "higher_is_better", "sessions"})
        EXPECT_TRUE(document["series"][0].contains(key)) << key;
    for (const char* key : {"session", "started", "estimate", "ci_low", "ci_high", "runs"})
        EXPECT_TRUE(document["series"][0]["sessions"][0].contains(key)) << key;
    EXPECT_EQ(document["series"][0]["node"], "n1");

    const std::string chart = directory.path + "/history.svg";
    const ProgramRun plotted = benchlog({"history", "show", "--db", db, "--figure", "total", "--plot", chart});
    ASSERT_EQ(plotted.exitStatus, 0) << plotted.standardError;
    EXPECT_NO_THROW(parseXml(readWholeFile(chart)));
    // As a reader sees it: the browser draws something of it.
    const PngImage image = screenshotOfChart(chart, directory.path);
    // An image of width 0 holds no picture to judge, so the count is left out then. Otherwise more
    // than 100 pixels must differ from plain white, which tells a drawn chart from a file that is
    // valid XML but shows nothing.
    if (image.width != 0) {
        const std::size_t drawn = static_cast<std::size_t>(
            std::count_if(image.pixels.begin(), image.pixels.end(), [](std::uint32_t pixel) { return pixel != 0xffffff; }));
        EXPECT_GT(drawn, 100u) << "the chart as Chromium draws it is blank";
    }

    // The page: one file holding the series' table and the same chart, its answer first.
    const std::string page = directory.path + "/history.html";
    const ProgramRun paged = benchlog({"history", "show", "--db", db, "--figure", "total", "--html", page});
    ASSERT_EQ(paged.exitStatus, 0) << paged.standardError;
    const std::string pageText = readWholeFile(page);
    EXPECT_NE(pageText.find("data-answer="), std::string::npos);
    EXPECT_NE(pageText.find("2026-12-02T02:00:00"), std::string::npos);
    EXPECT_NE(pageText.find("<svg"), std::string::npos);

    struct Refused {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The rows cover outputs that contradict each other, a figure that matches nothing, and output
    // paths that would write over the store, the chart or the text on standard output. Each is
    // refused with status 2.
    const Refused refused[] = {
        {{"--json", "--csv"}, "cannot both be given"},
        {{"--figure", "no_such_figure"}, "no series"},
        {{"--plot", db}, "is the store itself"},
        {{"--html", db}, "(--html) is the store"},
        {{"--html", "-"}, "(--html) is the store, standard output"},
        {{"--plot", chart, "--html", chart}, "(--html) is the store, standard output or the chart"},
    };
    const std::string storeBefore = readWholeFile(db);
    for (const Refused& row : refused) {
        const ProgramRun ran = benchlog(with({"history", "show", "--db", db}, row.arguments));
        EXPECT_EQ(ran.exitStatus, 2) << row.message;
        EXPECT_NE(ran.standardError.find(row.message), std::string::npos) << ran.standardError;
    }
    // Two rows name the store as the file to write, so it is compared byte for byte: a refusal
    // that came after the file was opened for output would have emptied it.
    EXPECT_EQ(readWholeFile(db), storeBefore);
    // Six nodes of 38 series are more than one chart draws: refused, the data still written.
    for (int node = 2; node <= 6; ++node)
        ASSERT_EQ(benchlog({"history", "add", "--db", db, sessionFile(directory.path, 1, "n" + std::to_string(node))})
                      .exitStatus,
                  0);
    const ProgramRun tooMany = benchlog({"history", "show", "--db", db, "--csv", "--plot", directory.path + "/all.svg"});
    EXPECT_EQ(tooMany.exitStatus, 2);
    EXPECT_NE(tooMany.standardError.find("too many for one chart"), std::string::npos) << tooMany.standardError;
    EXPECT_FALSE(std::filesystem::exists(directory.path + "/all.svg"));
    // With 38 series to a node, n1's two sessions and one for each of the five others make 38 × 7
    // = 266 rows and a header, well over 200: the table is written in full although the chart is
    // refused.
    EXPECT_GT(std::count(tooMany.standardOutput.begin(), tooMany.standardOutput.end(), '\n'), 200);
}

TEST_F(HistoryStore, CheckTellsUsageAndUnreadableStoresApartAndWritesItsJson)
{
    TestDirectory directory;
    const std::string db = directory.path + "/history.sqlite";
    struct Refused {
        std::vector<std::string> arguments;
        const char* message;
    };
    // No store exists while these rows run. The rows with a bad --alpha, --window or --threshold
    // must still be told of the option, and the failed adds must not leave an empty store behind,
    // which the check after the loop looks for.
    const Refused refused[] = {
        {{"history", "check", "--db", db}, "no store at"},
        {{"history", "check", "--db", db, "--alpha", "2"}, "is not a number from 0 to 1"},
        {{"history", "check", "--db", db, "--window", "0"}, "is not a whole number"},
        {{"history", "check", "--db", db, "--threshold", "nan"}, "is not a number"},
        {{"history", "add", "--db", db, directory.path + "/absent.json"}, "not stored"},
        {{"history", "add", "--db", db, "-", "-"}, "can be read only once"},
        {{"history"}, "A subcommand is required"},
    };
    for (const Refused& row : refused) {
        const ProgramRun ran = benchlog(row.arguments);
        EXPECT_EQ(ran.exitStatus, 2) << row.message << ": " << ran.standardError;
        EXPECT_NE(ran.standardError.find(row.message), std::string::npos) << ran.standardError;
    }
    EXPECT_FALSE(std::filesystem::exists(db)) << "a failed add or a check made a store";
    // A results file that is no results file: the others are stored, status 2.
    writeWholeFile(directory.path + "/log.txt", "no results here\n");
    // One bad file does not hold back the good one beside it, yet the status is 2, so a caller
    // learns that something was left out. This differs from a failed write, where nothing of the
    // command is stored.
    const ProgramRun mixed = benchlog({"history", "add", "--db", db, directory.path + "/log.txt", sessionFile(directory.path, 1)});
    EXPECT_EQ(mixed.exitStatus, 2);
    EXPECT_EQ(sqliteValue(db, "SELECT count(*) FROM session"), "1");
    // The store named as a file to add, through a link too: refused, the store untouched.
    std::filesystem::create_symlink(db, directory.path + "/store-link.json");
    const std::string storeBefore = readWholeFile(db);
    // Named directly and through a link, so comparing the two paths as text would not be enough to
    // know the store.
    for (const std::string& itself : {db, directory.path + "/store-link.json"}) {
        const ProgramRun ran = benchlog({"history", "add", "--db", db, itself});
        EXPECT_EQ(ran.exitStatus, 2) << itself;
        EXPECT_NE(ran.standardError.find("is the store itself"), std::string::npos) << ran.standardError;
    }
    EXPECT_EQ(readWholeFile(db), storeBefore);

    // Day 1 is in the store from the mixed add above, so these five bring each series to the six
    // sessions expected below.
    for (int day = 2; day <= 6; ++day)
        ASSERT_EQ(benchlog({"history", "add", "--db", db, sessionFile(directory.path, day)}).exitStatus, 0);
    const ProgramRun checked = benchlog({"history", "check", "--db", db, "--json", "--window", "2"});
    // Either verdict will do here: 0 for no new slowdown and 1 for one. What is tested is that the
    // JSON's "slower" says the same as the exit status;
    // CheckListsAStepAtItsSessionAndFailsOnANewSlowdown asks for a definite verdict.
    ASSERT_TRUE(checked.exitStatus == 0 || checked.exitStatus == 1) << checked.standardError;
    const JsonValue document = JsonValue::parse(checked.standardOutput);
    EXPECT_EQ(document["format"], "benchlog history check");
    EXPECT_EQ(document["window"], 2);
    EXPECT_EQ(document["series_checked"], document["series"].size());
    EXPECT_EQ(document["slower"], checked.exitStatus == 1);
    for (const JsonValue& series : document["series"]) {
        EXPECT_EQ(series["sessions"], 6);
        for (const char* key : {"machine_class", "node", "build", "figure", "unit", "changes", "newest", "slower_in_window"})
            EXPECT_TRUE(series.contains(key)) << key;
        for (const char* key : {"verdict", "percent", "percent_low", "percent_high", "p", "judged_alpha", "drift_percent"})
            EXPECT_TRUE(series["newest"].contains(key)) << key;
    }
}

// Standard output that takes nothing: status 2 and a message from every subcommand; add's
// sessions are stored all the same, since the store, not the lines, is what must not be lost.
TEST_F(HistoryStore, AFullStandardOutputIsToldByEverySubcommand)
{
    TestDirectory directory;
    const std::string db = directory.path + "/history.sqlite";
    RunOptions full;
    // sh takes the first word after its -c text as $0 and the rest as "$@", so the command that
    // follows the wrapper is run with its arguments intact. exec replaces the shell, so the exit
    // status is benchlog's own. Writes to /dev/full fail with ENOSPC, while standard error stays
    // readable.
    full.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
    const ProgramRun added = benchlog({"history", "add", "--db", db, sessionFile(directory.path, 1)}, full);
    EXPECT_EQ(added.exitStatus, 2);
    EXPECT_NE(added.standardError.find("No space left on device"), std::string::npos) << added.standardError;
    EXPECT_EQ(sqliteValue(db, "SELECT count(*) FROM session"), "1");
    for (const char* command : {"show", "check"}) {
        const ProgramRun ran = benchlog({"history", command, "--db", db, "--json"}, full);
        EXPECT_EQ(ran.exitStatus, 2) << command;
        EXPECT_NE(ran.standardError.find("No space left on device"), std::string::npos) << command << ran.standardError;
    }
}

// libpq is loaded only when a server is named: without it, a server's store is refused by name,
// and a file's store works as ever.
TEST_F(HistoryStore, WithoutAUsableLibpqOnlyTheServerIsRefused)
{
    TestDirectory directory;
    std::filesystem::create_directory(directory.path + "/lib");
    // The loader searches LD_LIBRARY_PATH before the system's folders, so it meets this text file
    // first, even on a machine with a working libpq.
    writeWholeFile(directory.path + "/lib/libpq.so.5", "not a library\n");
    RunOptions options;
    options.environment = {{"LD_LIBRARY_PATH", directory.path + "/lib"}};
    const std::string session = sessionFile(directory.path, 1);
    // The host does not exist either, so the message has to name the library: one about the
    // connection would mean that a libpq had been loaded after all.
    const ProgramRun server = benchlog({"history", "add", "--db", "postgresql:///x?host=/nowhere", session}, options);
    EXPECT_EQ(server.exitStatus, 2);
    EXPECT_NE(server.standardError.find("libpq.so.5"), std::string::npos) << server.standardError;
    // The same environment with a file as the store: success here shows that the unusable library
    // is not touched when no server is named.
    const ProgramRun file = benchlog({"history", "add", "--db", directory.path + "/h.sqlite", session}, options);
    EXPECT_EQ(file.exitStatus, 0) << file.standardError;
}

TEST_F(HistoryStore, CheckListsAStepAtItsSessionAndFailsOnANewSlowdown)
{
    TestDirectory directory;
    const std::string db = directory.path + "/history.sqlite";
    std::vector<std::string> files;
    for (int day = 1; day <= 24; ++day)
        files.push_back(sessionFile(directory.path, day, "n1", day <= 12 ? 1.0 + 0.01 * (day % 3) : 2.0 + 0.01 * (day % 3)));
    ASSERT_EQ(benchlog(with({"history", "add", "--db", db}, files)).exitStatus, 0);
    // Day 25 doubles the level once more. It is the newest session, and its slowdown is what the
    // exit status 1 below stands for; the older step at day 13 has to appear among the changes.
    ASSERT_EQ(benchlog({"history", "add", "--db", db, sessionFile(directory.path, 25, "n1", 4.0)}).exitStatus, 0);
    const ProgramRun checked = benchlog({"history", "check", "--db", db, "--json", "--figure", "total"});
    const JsonValue document = JsonValue::parse(checked.standardOutput);
    ASSERT_FALSE(document["series"].empty());
    EXPECT_EQ(checked.exitStatus, 1) << checked.standardOutput;
    bool found = false;
    // The change must carry the start time of the first session at the new level. One placed a
    // session early or late, on day 12 or day 14, does not satisfy this.
    for (const JsonValue& series : document["series"])
        for (const JsonValue& change : series["changes"])
            found = found || change["started"] == "2026-12-13T02:00:00";
    EXPECT_TRUE(found) << checked.standardOutput;
}

TEST_F(HistoryStore, CompareTakesTheSameHistoryFromAStoreAsFromItsFiles)
{
    TestDirectory directory;
    const std::string db = directory.path + "/history.sqlite";
    std::vector<std::string> earlier;
    for (int day = 1; day <= 4; ++day)
        earlier.push_back(sessionFile(directory.path, day));
    const std::string baseFile = sessionFile(directory.path, 5);
    const std::string newFile = sessionFile(directory.path, 6, "n1", 1.02);
    // The store holds BASE and NEW too, and a session of another machine class: all left out.
    JsonValue other = *real;
    other["machine"]["processor"] = "Another processor";
    writeWholeFile(directory.path + "/other.json", other.dump(1));
    // BASE, NEW and the other machine's session go in ahead of the earlier ones, so the store
    // holds more than the list of files does. Equal outputs then mean that compare itself left
    // these three out.
    ASSERT_EQ(benchlog(with({"history", "add", "--db", db, baseFile, newFile, directory.path + "/other.json"}, earlier)).exitStatus, 0);
    const ProgramRun fromFiles = benchlog(with({"compare", "--json", baseFile, newFile, "--history"}, earlier));
    const ProgramRun fromStore = benchlog({"compare", "--json", baseFile, newFile, "--history", db});
    ASSERT_TRUE(fromFiles.exitStatus == 0 || fromFiles.exitStatus == 1) << fromFiles.standardError;
    EXPECT_EQ(fromStore.exitStatus, fromFiles.exitStatus) << fromStore.standardError;
    // Compared byte for byte, so the figures, the drift and the wording must not depend on where
    // the history came from.
    EXPECT_EQ(fromStore.standardOutput, fromFiles.standardOutput);
    // Without this, two outputs that both lacked a history would be equal and the test would pass
    // for nothing.
    EXPECT_NE(fromStore.standardOutput.find("\"history\""), std::string::npos);
    // Runs without a session's machine (benchlog json's document) as BASE: no class to pick by.
    RunOptions asRuns;
    asRuns.arguments = {"json", baseFile};
    const ProgramRun runs = runProgram(benchlogPath(), asRuns);
    ASSERT_EQ(runs.exitStatus, 0);
    writeWholeFile(directory.path + "/runs.json", runs.standardOutput);
    const ProgramRun notResults = benchlog({"compare", directory.path + "/runs.json", newFile, "--history", db});
    EXPECT_EQ(notResults.exitStatus, 2);
    EXPECT_NE(notResults.standardError.find("BASE must be a results file"), std::string::npos) << notResults.standardError;
}

// A store written by this version, kept in the tree: every later benchlog must read it.
TEST_F(HistoryStore, AStoreOfTheFirstSchemaIsRead)
{
    TestDirectory directory;
    const std::string db = directory.path + "/v1.sqlite";
    // The test adds a session further down, so it works on a copy and the file in the tree keeps
    // its first form for the next run.
    std::filesystem::copy_file(std::string(BENCHLOG_TEST_DATA) + "/history-v1.sqlite", db);
    const ProgramRun shown = benchlog({"history", "show", "--db", db, "--csv", "--figure", "total"});
    ASSERT_EQ(shown.exitStatus, 0) << shown.standardError;
    EXPECT_NE(shown.standardOutput.find("2026-12-01T02:00:00"), std::string::npos) << shown.standardOutput;
    // The old store must also take a new session and not only be readable; the count after it is
    // asked from the store once both have happened.
    EXPECT_EQ(benchlog({"history", "add", "--db", db, sessionFile(directory.path, 9)}).exitStatus, 0);
    EXPECT_EQ(sessionsShown(db), 3u);
}

// The manual page names every table and column of the store, so people can query it.
TEST_F(HistoryStore, TheManualPageDocumentsEveryColumn)
{
    TestDirectory directory;
    const std::string db = directory.path + "/history.sqlite";
    ASSERT_EQ(benchlog({"history", "add", "--db", db, sessionFile(directory.path, 1)}).exitStatus, 0);
    const std::string manual = readWholeFile(BENCHLOG_MANUAL_PAGE);
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* columns = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle,
                                 "SELECT m.name, p.name FROM sqlite_schema m JOIN pragma_table_info(m.name) p "
                                 "WHERE m.type = 'table'",
                                 -1, &columns, nullptr),
              SQLITE_OK);
    int count = 0;
    while (sqlite3_step(columns) == SQLITE_ROW) {
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(columns, 0));
        const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(columns, 1));
        // The table has to stand alone on a bold line, while a column is looked for as
        // table.column, so that a column name shared by two tables must be documented for both.
        EXPECT_NE(manual.find(".B " + table + "\n"), std::string::npos) << table;
        EXPECT_NE(manual.find(table + "." + column), std::string::npos) << table << "." << column;
        ++count;
    }
    sqlite3_finalize(columns);
    sqlite3_close(handle);
    // A query that gave no rows would pass the loop without checking anything; the lower limit
    // rules that out.
    EXPECT_GT(count, 20);
}

TEST_F(HistoryStore, HostileNamesArePrintableInEveryOutput)
{
    TestDirectory directory;
    const std::string db = directory.path + "/history.sqlite";
    const std::string file = hostileSession(*real, directory.path);
    const ProgramRun added = benchlog({"history", "add", "--db", db, file});
    ASSERT_EQ(added.exitStatus, 0) << added.standardError;
    // The line that add prints is checked as well: both the path given to it and the names inside
    // the document hold ESC and 0xff.
    expectPrintable(added.standardOutput, "add");
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"history", "show"}, {"history", "check"}}) {
        const ProgramRun ran = benchlog(with(arguments, {"--db", db, "--figure", "total"}));
        EXPECT_EQ(ran.exitStatus, 0) << arguments[1] << ran.standardError;
        expectPrintable(ran.standardOutput, arguments[1]);
    }
    const ProgramRun json = benchlog({"history", "show", "--db", db, "--json", "--figure", "total"});
    const JsonValue document = JsonValue::parse(json.standardOutput);
    // JSON can escape control characters, so ESC, CR and LF come back as they were. The byte 0xff,
    // not UTF-8 by itself, is read as the character U+00FF, and the NUL is replaced by U+FFFD, the
    // bytes ef bf bd.
    EXPECT_EQ(document["series"][0]["node"], "n\x1b[31m\u00ff\r\nx\xef\xbf\xbdy");
}

// Every option of the three subcommands' help is in the manual page's OPTIONS.
TEST(HistoryManualPage, NamesEveryOptionOfHistory)
{
    const std::string page = readWholeFile(BENCHLOG_MANUAL_PAGE);
    // Only the text between these two headings is searched, so an option mentioned in some other
    // section of the page does not count as documented.
    const std::string optionsSection = manualSection(page, ".SH OPTIONS\n", ".SH EXIT STATUS");
    for (const char* command : {"add", "show", "check"}) {
        const ProgramRun help = benchlog({"history", command, "--help"});
        ASSERT_EQ(help.exitStatus, 0) << command;
        const std::vector<std::string> options = helpOptionsAsInPage(help.standardOutput);
        for (const std::string& option : options)
            EXPECT_NE(optionsSection.find(option), std::string::npos) << command << " " << option;
        // Guards the loop above: if the help's layout changed and no options were found in it,
        // there would be nothing to compare and the page would seem complete.
        EXPECT_GT(options.size(), 1u) << command;
        EXPECT_NE(page.find(".B history " + std::string(command)), std::string::npos) << command << " in SYNOPSIS";
    }
}

// Adds one PostgreSQL server, shared by the suite, to the sessions of HistoryStore. Its database
// is not emptied between tests, so a test that counts sessions there uses a node name of its own
// or has to run before the others add theirs.
class HistoryServer : public HistoryStore {
protected:
    static void SetUpTestSuite()
    {
        // The static functions here hide those of the base class, and GoogleTest calls only these,
        // so the base's set-up has to be called by name for real and base to exist.
        HistoryStore::SetUpTestSuite();
        folder = new TestDirectory;
        server = new PostgresServer(startPostgresServer(folder->path));
    }
    static void TearDownTestSuite()
    {
        // The server is stopped before its folder is deleted, since it keeps its files there; the
        // base's data goes last, the reverse of the order of making.
        stopPostgresServer(*server);
        delete server;
        delete folder;
        HistoryStore::TearDownTestSuite();
    }
    // An empty url means that no server could be started. Each test is then skipped with the
    // reason the server gave, so a machine without PostgreSQL does not fail the suite.
    void SetUp() override
    {
        if (server->url.empty())
            GTEST_SKIP() << server->problem;
    }
    static TestDirectory* folder;
    static PostgresServer* server;
};
TestDirectory* HistoryServer::folder = nullptr;
PostgresServer* HistoryServer::server = nullptr;

// Comes first in the suite because it needs an empty database: expectWritersLoseNothing wants
// exactly ten series, and the comparison with SQLite covers all that the server holds.
TEST_F(HistoryServer, TenWritersAtOnceLoseNothingAndTheSeriesMatchSqlite)
{
    TestDirectory directory;
    const std::string url = server->url;
    expectWritersLoseNothing(url, directory.path, [](const std::string& at, int day, const std::string& node) {
        return sessionFile(at, day, node);
    });
    // Writes node0-1.json again with the same text, so the file below is unchanged and its session
    // must be recognized by the server's store as well.
    const std::string again = sessionFile(directory.path, 1, "node0");
    const ProgramRun repeated = benchlog({"history", "add", "--db", url, again});
    EXPECT_EQ(repeated.exitStatus, 0) << repeated.standardError;
    EXPECT_NE(repeated.standardOutput.find("already stored"), std::string::npos);
    // The same files in an SQLite store give the same series, byte for byte.
    const std::string db = directory.path + "/same.sqlite";
    // The limits 10 and 3 repeat the writers and sessionsEach of expectWritersLoseNothing, whose
    // files are read here by name. They are added in order this time, so equal outputs also show
    // that the order of arrival does not matter.
    for (int writer = 0; writer < 10; ++writer)
        for (int day = 1; day <= 3; ++day)
            ASSERT_EQ(benchlog({"history", "add", "--db", db,
                                directory.path + "/node" + std::to_string(writer) + "-" + std::to_string(day) + ".json"})
                          .exitStatus,
                      0);
    const ProgramRun fromServer = benchlog({"history", "show", "--db", url, "--csv"});
    const ProgramRun fromFile = benchlog({"history", "show", "--db", db, "--csv"});
    ASSERT_EQ(fromServer.exitStatus, 0) << fromServer.standardError;
    EXPECT_EQ(fromServer.standardOutput, fromFile.standardOutput);
    const std::string baseFile = directory.path + "/node0-3.json";
    // BASE and NEW are sessions of two nodes, and both are in either store, so compare has to
    // leave them out and choose its history alike from the server and from the file.
    const ProgramRun compared = benchlog({"compare", "--json", baseFile, directory.path + "/node1-3.json", "--history", url});
    const ProgramRun comparedFile = benchlog({"compare", "--json", baseFile, directory.path + "/node1-3.json", "--history", db});
    EXPECT_EQ(compared.standardOutput, comparedFile.standardOutput) << compared.standardError;
}

TEST_F(HistoryServer, AnUnreachableServerAndAForeignDatabaseAreTold)
{
    TestDirectory directory;
    const std::string session = sessionFile(directory.path, 1);
    const ProgramRun unreachable =
        benchlog({"history", "add", "--db", "postgresql:///none?host=" + directory.path + "&user=x", session});
    EXPECT_EQ(unreachable.exitStatus, 2);
    EXPECT_NE(unreachable.standardError.find("cannot reach"), std::string::npos) << unreachable.standardError;
    // Another database on the server, with a table of its own.
    RunOptions psql;
    // PostgreSQL does not allow CREATE DATABASE inside a transaction, and the table has to be made
    // while connected to the new database, so these are two runs of psql.
    psql.arguments = {"-h", server->folder, "-U", "benchlog", "-d", "postgres", "-c", "CREATE DATABASE other", "-q"};
    ASSERT_EQ(runProgram("/usr/bin/psql", psql).exitStatus, 0);
    psql.arguments = {"-h", server->folder, "-U", "benchlog", "-d", "other", "-c", "CREATE TABLE recipes (name text)", "-q"};
    ASSERT_EQ(runProgram("/usr/bin/psql", psql).exitStatus, 0);
    const std::string other = "postgresql:///other?host=" + server->folder + "&user=benchlog";
    const ProgramRun foreign = benchlog({"history", "add", "--db", other, session});
    EXPECT_EQ(foreign.exitStatus, 2);
    EXPECT_NE(foreign.standardError.find("database of another program"), std::string::npos) << foreign.standardError;
}

// A role that may only read: its add is refused as read-only and nothing is stored; it reads.
TEST_F(HistoryServer, ARoleThatMayOnlyReadIsRefusedItsWrite)
{
    TestDirectory directory;
    const std::string url = server->url;
    // The owner stores a session first, so that the tables exist: GRANT ON ALL TABLES covers only
    // those present at that moment. It also gives the reader something to read.
    ASSERT_EQ(benchlog({"history", "add", "--db", url, sessionFile(directory.path, 1, "reader-node")}).exitStatus, 0);
    RunOptions psql;
    psql.arguments = {"-h", server->folder, "-U", "benchlog", "-d", "postgres", "-q", "-c",
                      "CREATE ROLE reader LOGIN; GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader"};
    ASSERT_EQ(runProgram("/usr/bin/psql", psql).exitStatus, 0);
    const std::string asReader = "postgresql:///postgres?host=" + server->folder + "&user=reader";
    const ProgramRun added = benchlog({"history", "add", "--db", asReader, sessionFile(directory.path, 2, "reader-node")});
    EXPECT_EQ(added.exitStatus, 2);
    EXPECT_NE(added.standardError.find("cannot be written"), std::string::npos) << added.standardError;
    EXPECT_NE(added.standardError.find("nothing was stored"), std::string::npos) << added.standardError;
    // The database holds sessions of other tests, so the count is taken for this test's node
    // alone: 1 means that day 2 was not stored.
    const ProgramRun shown = benchlog({"history", "show", "--db", asReader, "--json", "--figure", "total", "--node",
                                       "reader-node"});
    ASSERT_EQ(shown.exitStatus, 0) << shown.standardError;
    EXPECT_EQ(JsonValue::parse(shown.standardOutput)["series"][0]["sessions"].size(), 1u);
}

// A writer held up by another's lock gives up after the lock timeout, as on SQLite.
TEST_F(HistoryServer, ALockedStoreIsToldAfterTheLockTimeout)
{
    TestDirectory directory;
    const std::string url = server->url;
    ASSERT_EQ(benchlog({"history", "add", "--db", url, sessionFile(directory.path, 1, "locked-node")}).exitStatus, 0);
    // psql sends one -c string whole and prints only at its end; the server itself marks the moment
    // the lock is held, with a file in its own folder.
    const std::string mark = server->folder + "/locked-mark";
    RunOptions holder;
    // ACCESS EXCLUSIVE conflicts with every other lock on the table, reading included. The COPY
    // comes after the LOCK, so its file appears only once the lock is held, and the sleep keeps
    // the transaction open for up to 30 seconds.
    holder.arguments = {"-h", server->folder, "-U", "benchlog", "-d", "postgres", "-q", "-c",
                        "BEGIN; LOCK TABLE session IN ACCESS EXCLUSIVE MODE; COPY (SELECT 1) TO '" + mark +
                            "'; SELECT pg_sleep(30); COMMIT"};
    StartedProgram held = startProgram("/usr/bin/psql", holder);
    // Waits at most 200 × 50 ms = 10 seconds for the mark. An add started earlier might get in
    // before the lock and succeed.
    for (int wait = 0; wait < 200 && !std::filesystem::exists(mark); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(mark)) << "the lock was never taken";
    const ProgramRun added = benchlog({"history", "add", "--db", url, sessionFile(directory.path, 2, "locked-node")});
    // The holder's wait is ended at once rather than sat out.
    RunOptions release;
    // The holder is found by the pg_sleep in its query text. This statement contains the same
    // word, so its own backend is left out by its pid. Ending the holder's connection rolls its
    // transaction back and frees the lock.
    release.arguments = {"-h", server->folder, "-U", "benchlog", "-d", "postgres", "-q", "-c",
                         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE query LIKE '%pg_sleep%' "
                         "AND pid <> pg_backend_pid()"};
    runProgram("/usr/bin/psql", release);
    waitForProgram(held, 30);
    EXPECT_EQ(added.exitStatus, 2);
    EXPECT_NE(added.standardError.find("is locked by another writer"), std::string::npos) << added.standardError;
    // Asked only after the holder is gone, since its lock would keep this reader waiting too. The
    // one session is the day 1 stored before the lock.
    const ProgramRun shown = benchlog({"history", "show", "--db", url, "--json", "--figure", "total", "--node",
                                       "locked-node"});
    ASSERT_EQ(shown.exitStatus, 0) << shown.standardError;
    EXPECT_EQ(JsonValue::parse(shown.standardOutput)["series"][0]["sessions"].size(), 1u);
}

TEST_F(HistoryServer, HostileNamesReadTheSameFromTheServerAsFromAFile)
{
    TestDirectory directory;
    const std::string file = hostileSession(*real, directory.path);
    const std::string url = server->url;
    const std::string db = directory.path + "/history.sqlite";
    for (const std::string& store : {url, db}) {
        const ProgramRun added = benchlog({"history", "add", "--db", store, file});
        ASSERT_EQ(added.exitStatus, 0) << added.standardError;
    }
    // The server also holds other tests' nodes, so it is asked for this one, by the name as it
    // reads after cleaning and not by the raw bytes of the file. The SQLite store is new and holds
    // this session alone, so it needs no filter for the outputs to be equal.
    const ProgramRun fromServer = benchlog({"history", "show", "--db", url, "--json", "--node",
                                            "n\x1b[31m\u00ff\r\nx\xef\xbf\xbdy"});
    const ProgramRun fromFile = benchlog({"history", "show", "--db", db, "--json"});
    ASSERT_EQ(fromServer.exitStatus, 0) << fromServer.standardError;
    EXPECT_EQ(fromServer.standardOutput, fromFile.standardOutput);
}

}  // namespace
