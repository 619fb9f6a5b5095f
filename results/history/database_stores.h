// The two implementations behind session_store.h; only openStore calls these.
#pragma once

#include <memory>
#include <string>

#include "results/history/session_store.h"

std::unique_ptr<SessionStore> openSqliteStore(const std::string& path, StoreAccess access, StoreError& error);
std::unique_ptr<SessionStore> openPostgresStore(const std::string& url, StoreAccess access, StoreError& error);
