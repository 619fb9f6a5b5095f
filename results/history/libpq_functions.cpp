/*
 * Fetches libpq's entry points at run time into one table of function pointers, so the program
 * needs no libpq to start. loadLibpq opens the library and looks up each symbol through take, and
 * libpq() then hands out the filled table. Table and flag are shared by the whole process, so
 * loadLibpq must have returned true before a pointer is called.
 */
#include "results/history/libpq_functions.h"

#include "platform/shared_library.h"

namespace {

LibpqFunctions functions;
bool loaded = false;

template <typename Function>
bool take(void* library, const char* name, Function& function, std::string& problem)
{
    function = reinterpret_cast<Function>(sharedLibrarySymbol(library, name));
    // Names the missing symbol; the && chain in loadLibpq stops there, so problem keeps this name.
    if (function == nullptr)
        problem = std::string("libpq has no ") + name;
    return function != nullptr;
}

}  // namespace

bool loadLibpq(std::string& problem)
{
    if (loaded)
        return true;
    // The soname Debian's libpq5 installs; libpq's interface has kept it since PostgreSQL 8.
    void* library = openSharedLibrary("libpq.so.5", problem);
    if (library == nullptr) {
        problem = "the PostgreSQL client library libpq.so.5 (Debian's libpq5) cannot be loaded: " + problem;
        return false;
    }
    // Filled apart from functions, so a library lacking one symbol leaves the shared table
    // untouched and a later call tries again.
    LibpqFunctions found;
    loaded = take(library, "PQconnectdb", found.PQconnectdb, problem) &&
             take(library, "PQstatus", found.PQstatus, problem) &&
             take(library, "PQerrorMessage", found.PQerrorMessage, problem) &&
             take(library, "PQfinish", found.PQfinish, problem) && take(library, "PQexec", found.PQexec, problem) &&
             take(library, "PQexecParams", found.PQexecParams, problem) &&
             take(library, "PQresultStatus", found.PQresultStatus, problem) &&
             take(library, "PQresultErrorField", found.PQresultErrorField, problem) &&
             take(library, "PQntuples", found.PQntuples, problem) &&
             take(library, "PQgetvalue", found.PQgetvalue, problem) &&
             take(library, "PQgetlength", found.PQgetlength, problem) &&
             take(library, "PQgetisnull", found.PQgetisnull, problem) &&
             take(library, "PQclear", found.PQclear, problem) &&
             take(library, "PQsetNoticeProcessor", found.PQsetNoticeProcessor, problem) &&
             take(library, "PQunescapeBytea", found.PQunescapeBytea, problem) &&
             take(library, "PQfreemem", found.PQfreemem, problem);
    if (loaded)
        functions = found;
    return loaded;
}

const LibpqFunctions& libpq()
{
    return functions;
}
