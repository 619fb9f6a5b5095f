// The functions of libpq the server's store calls, taken from the library when a server is first
// named (platform/shared_library.h says why not at start). The types come from libpq's header.
#pragma once

#include <libpq-fe.h>

#include <string>

struct LibpqFunctions {
    decltype(&::PQconnectdb) PQconnectdb = nullptr;
    decltype(&::PQstatus) PQstatus = nullptr;
    decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
    decltype(&::PQfinish) PQfinish = nullptr;
    decltype(&::PQexec) PQexec = nullptr;
    decltype(&::PQexecParams) PQexecParams = nullptr;
    decltype(&::PQresultStatus) PQresultStatus = nullptr;
    decltype(&::PQresultErrorField) PQresultErrorField = nullptr;
    decltype(&::PQntuples) PQntuples = nullptr;
    decltype(&::PQgetvalue) PQgetvalue = nullptr;
    decltype(&::PQgetlength) PQgetlength = nullptr;
    decltype(&::PQgetisnull) PQgetisnull = nullptr;
    decltype(&::PQclear) PQclear = nullptr;
    decltype(&::PQsetNoticeProcessor) PQsetNoticeProcessor = nullptr;
    decltype(&::PQunescapeBytea) PQunescapeBytea = nullptr;
    decltype(&::PQfreemem) PQfreemem = nullptr;
};

// Loads the library once; false, with problem, where it is not installed or lacks a function.
bool loadLibpq(std::string& problem);
// The functions; only after loadLibpq returned true.
const LibpqFunctions& libpq();
