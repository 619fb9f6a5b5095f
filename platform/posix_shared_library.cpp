/*
 * Loads a library with dlopen; dlsym then searches the returned handle by name.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

void* openSharedLibrary(const char* name, std::string& problem)
{
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Reading dlerror clears its message, so one call's result is kept and tested.
        const char* why = dlerror();
        problem = why != nullptr ? why : "cannot be loaded";
    }
    return library;
}

void* sharedLibrarySymbol(void* library, const char* name)
{
    return dlsym(library, name);
}
