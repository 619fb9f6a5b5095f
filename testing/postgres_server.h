// A PostgreSQL server of the test's own: a cluster made by initdb in a temporary folder, listening
// on a unix socket there only (listen_addresses ''), ended by its PID when the test is done. The
// server refuses to run as root, so as root it runs as the postgres user the Debian package made
// (through runuser), its folder handed to that user.
#pragma once

#include <string>
#include <sys/types.h>

struct PostgresServer {
    std::string folder;  // the cluster, its socket and its log
    pid_t pid = -1;
    std::string url;     // postgresql:///postgres?host=FOLDER&user=benchlog
    std::string problem; // why there is no server, where there is none
};

// Empty url, with problem set, where the server's programs are missing or it would not start.
PostgresServer startPostgresServer(const std::string& parentFolder);
// SIGTERM to its PID, a wait, then SIGKILL if it lingers.
void stopPostgresServer(PostgresServer& server);
