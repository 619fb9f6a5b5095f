// Which database a location names, and where the default store lives.
#include "results/history/session_store.h"

#include <cstdlib>

#include "results/history/database_stores.h"

bool isServerLocation(const std::string& location)
{
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<SessionStore> openStore(const std::string& location, StoreAccess access, StoreError& error)
{
    if (isServerLocation(location))
        return openPostgresStore(location, access, error);
    return openSqliteStore(location, access, error);
}

std::string defaultStoreLocation(std::string& problem)
{
    // A variable that is set but empty counts as not set, and the search goes on to the data
    // folders.
    if (const char* named = std::getenv("BENCHLOG_DB"); named != nullptr && *named != '\0')
        return named;
    // XDG's rule: a relative XDG_DATA_HOME is invalid and is ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return std::string(data) + "/benchlog/history.sqlite";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share/benchlog/history.sqlite";
    problem = "no store given: name one with --db or BENCHLOG_DB (neither XDG_DATA_HOME nor HOME is set)";
    return "";
}

bool filterTakes(const SeriesFilter& filter, const std::string& figure, const Series& series)
{
    // The three tests are joined by "and"; figure alone may match either of two texts. With figure
    // "seq_write" and node "n1", each build of that figure on n1 passes.
    return (filter.figure.empty() || filter.figure == figure || filter.figure == series.figure) &&
           (filter.node.empty() || filter.node == series.node) && (filter.build.empty() || filter.build == series.build);
}

bool endsMachine(const Series& series, const Series* next)
{
    // The null test must come first, since the other two read through next.
    return next == nullptr || next->machineClass != series.machineClass || next->node != series.node;
}
