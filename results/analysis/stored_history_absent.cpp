// compare's history from a store, where this build has no store (the Windows build: Debian has
// neither SQLite nor libpq for MinGW).
#include "results/analysis/stored_history.h"

bool historyFromStore(const std::string&, const std::string&, const std::string&, const CompareSide&,
                      const CompareSide&, std::vector<HistorySession>&, std::size_t&, std::string& problem)
{
    problem = "a store of sessions is not in this build of benchlog (the Windows build has none); give "
              "--history files of runs";
    return false;
}
