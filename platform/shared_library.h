// A shared library loaded when it is first needed rather than when the program starts: the
// PostgreSQL client brings a dozen libraries of its own (TLS, Kerberos, LDAP) that a benchlog
// which never reaches a server should not map, nor fail to start without.
#pragma once

#include <string>

// The library's handle, or null with problem saying why (not installed, not loadable).
void* openSharedLibrary(const char* name, std::string& problem);
// A function of it by name; null where the library has none of that name.
void* sharedLibrarySymbol(void* library, const char* name);
