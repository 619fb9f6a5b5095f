// The store of sessions: one seam over the two databases that can hold it, SQLite (a file on this
// machine) and PostgreSQL (a site's server, for nodes that cannot share a file). Everything above
// it (analysis/, commands/) sees only these records and calls; the database calls live in
// sqlite_store.cpp and postgres_store.cpp, which run the same statements (store_schema.h).
//
// Every call that writes is one transaction: a failure leaves the store as it was. A failure is
// told as a StoreError whose message names the store and what to do.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "results/analysis/change_points.h"
#include "results/history/stored_session.h"

enum class StoreFailure {
    None,
    NotFound,     // nothing at the location, and the call would not make a store
    NotAFile,     // a link, a FIFO, a folder or a device where the store's file goes
    Foreign,      // a database, but not a store of sessions
    Newer,        // a store of a later schema than this benchlog knows
    Damaged,      // not a database at all, or its pages are broken
    ReadOnly,     // the file, its folder or the server refuses writes
    Locked,       // another writer held it beyond the busy timeout
    Full,         // the disk (or the server's) is full
    Unreachable,  // the server could not be reached or refused the connection
    Other,
};

struct StoreError {
    StoreFailure failure = StoreFailure::None;
    std::string message;
};

enum class StoreAccess { Read, Write };

struct AddOutcome {
    bool added = false;       // false: a session of the same content was stored already
    std::string addedBefore;  // then: when, and from which name
};

// Which series to read; an empty field takes every value.
struct SeriesFilter {
    std::string figure;  // a figure's name ("seq_write") or its full label ("seq_write 512 (1 MB file)")
    std::string node;
    std::string build;
};

// Whether the filter takes a series whose figure's own name is figure (the label in series may
// be asked for too).
bool filterTakes(const SeriesFilter& filter, const std::string& figure, const Series& series);

// Whether the series handed over last is its machine's last: next (none at the end) is of
// another class or node. A store hands over its series a machine at a time, in that order.
bool endsMachine(const Series& series, const Series* next);

// A stored session as compare's history takes it back.
struct StoredResults {
    std::string contentHash;
    std::string started;
    std::string resultsFile;
};

class SessionStore {
public:
    virtual ~SessionStore() = default;
    // Every session in one transaction: all are stored or, on a failure, none; outcomes[i] for
    // sessions[i] (a session of content already stored, or given twice, is stored once).
    virtual bool addSessions(const std::vector<StoredSession>& sessions, std::vector<AddOutcome>& outcomes,
                             StoreError& error) = 0;
    // The series that pass the filter, a machine (class and node) at a time: take gets one
    // machine's series, each with its sessions oldest first, and returns false to stop. Only one
    // machine's points are held at once, so a store of any size reads in bounded memory.
    virtual bool eachMachine(const SeriesFilter& filter, const std::function<bool(std::vector<Series>&)>& take,
                             StoreError& error) = 0;
    // The newest stored sessions of a machine class (of any node), at most newest of them, but
    // those whose content hash is in leftOut; newest first.
    virtual bool sessionsOfClass(const std::string& machineClass, const std::vector<std::string>& leftOut,
                                 std::size_t newest, const std::function<void(const StoredResults&)>& take,
                                 StoreError& error) = 0;
    // What the location names, for messages: the file's path, or the server's URL without its password.
    virtual std::string name() const = 0;
};

// A postgresql:// (or postgres://) URL names a server; anything else is an SQLite file. Write
// makes the store where there is none yet; Read never creates anything.
std::unique_ptr<SessionStore> openStore(const std::string& location, StoreAccess access, StoreError& error);

bool isServerLocation(const std::string& location);

// The default store: BENCHLOG_DB, else $XDG_DATA_HOME/benchlog/history.sqlite, else
// ~/.local/share/benchlog/history.sqlite; empty (with why) where none of these can be formed.
std::string defaultStoreLocation(std::string& problem);
