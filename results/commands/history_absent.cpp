// benchlog history where this build has no store of sessions (the Windows build: Debian has
// neither SQLite nor libpq for MinGW): the command is there, says so, and ends with status 2.
#include <cstdio>

#include "results/commands/command.h"
#include "results/report/printable_text.h"

void addHistoryCommand(CLI::App& app, CommandOutcome& outcome)
{
    CLI::App* history = app.add_subcommand("history", "Keep sessions in a store (not in this build)");
    history->allow_extras();
    history->callback([&outcome] {
        printDiagnostic(stderr, "benchlog history: the store of sessions is not in this build of benchlog (the "
                                "Windows build has no SQLite or PostgreSQL library)");
        outcome.exitStatus = exitBadInput;
    });
}
