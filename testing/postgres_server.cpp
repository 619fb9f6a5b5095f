/*
 * Runs a throwaway PostgreSQL cluster for a test. Starting it goes through finding the installed
 * tools, running initdb to its end, forking the server and polling until it answers; a failed step
 * leaves problem set and url empty. The stored pid is the forked child, which as root is runuser,
 * so stopping signals the server through its own PID file and then reaps the child. The struct has
 * no destructor: the caller must call stopPostgresServer.
 */
#include "testing/postgres_server.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "testing/program_runner.h"

namespace {

std::string serverTools()
{
    // Newest first. Both programs must be executable, so a version folder lacking either is passed
    // over.
    for (const char* version : {"17", "16", "15", "14", "13"}) {
        const std::string folder = std::string("/usr/lib/postgresql/") + version + "/bin";
        if (access((folder + "/initdb").c_str(), X_OK) == 0 && access((folder + "/postgres").c_str(), X_OK) == 0)
            return folder;
    }
    return "";
}

}  // namespace

PostgresServer startPostgresServer(const std::string& parentFolder)
{
    PostgresServer server;
    const std::string tools = serverTools();
    if (tools.empty()) {
        server.problem = "no PostgreSQL server installed (/usr/lib/postgresql/*/bin/initdb)";
        return server;
    }
    server.folder = parentFolder + "/postgres";
    std::filesystem::create_directories(server.folder);
    std::vector<std::string> asUser;
    // When not root, asUser stays empty and the tools run directly as the current user.
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (user == nullptr) {
            server.problem = "running as root, and there is no postgres user to run the server as";
            return server;
        }
        // Owning the folder is not enough: the postgres user must also be able to pass through its
        // parent, hence 0755 there.
        if (chown(server.folder.c_str(), user->pw_uid, user->pw_gid) != 0 || chmod(parentFolder.c_str(), 0755) != 0) {
            server.problem = "cannot hand the server's folder to the postgres user";
            return server;
        }
        asUser = {"/usr/sbin/runuser", "-u", "postgres", "--"};
    }
    RunOptions initdb;
    initdb.wrapper = asUser;
    initdb.arguments = {"-D", server.folder + "/data", "-A", "trust", "-U", "benchlog", "--no-sync", "-E", "UTF8"};
    const ProgramRun made = runProgram(tools + "/initdb", initdb);
    if (made.exitStatus != 0) {
        server.problem = "initdb failed: " + made.standardError;
        return server;
    }
    std::vector<std::string> command = asUser;
    command.insert(command.end(), {tools + "/postgres", "-D", server.folder + "/data", "-k", server.folder, "-c",
                                   "listen_addresses=", "-c", "fsync=off", "-c", "max_connections=40"});
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string log = server.folder + "/server.log";
        if (std::FILE* out = std::fopen(log.c_str(), "w")) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        // execv wants a null-terminated array of pointers; these point into command, which must
        // stay unchanged until the call.
        std::vector<char*> words;
        for (std::string& word : command)
            words.push_back(word.data());
        words.push_back(nullptr);
        execv(words[0], words.data());
        // _exit leaves without running the exit handlers or flushing the stdio buffers copied from
        // the test process.
        _exit(127);
    }
    server.pid = pid;
    // libpq takes a host that starts with a slash as the folder of a unix socket.
    server.url = "postgresql:///postgres?host=" + server.folder + "&user=benchlog";
    // Ready once its socket is there and it answers.
    for (int wait = 0; wait < 300; ++wait) {
        RunOptions ready;
        ready.arguments = {"-h", server.folder, "-U", "benchlog", "-d", "postgres", "-q"};
        // The cheap look for the socket file comes first, so pg_isready is not launched before
        // there is something to ask.
        if (access((server.folder + "/.s.PGSQL.5432").c_str(), F_OK) == 0 &&
            runProgram(tools + "/pg_isready", ready).exitStatus == 0)
            return server;
        // A child that has already ended stops the wait early. It is reaped here, so pid becomes
        // -1 and stopPostgresServer signals nothing.
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            server.pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Reached after an early end or 300 rounds with 100 ms pauses, so at least 30 seconds.
    server.problem = "the server did not start; see " + server.folder + "/server.log";
    stopPostgresServer(server);
    server.url.clear();
    return server;
}

void stopPostgresServer(PostgresServer& server)
{
    // Makes a repeated call harmless, and keeps -1 away from kill, where it would mean every
    // process the caller may signal.
    if (server.pid <= 0)
        return;
    // The server itself, by the PID it wrote (runuser stands between it and the test); its fast
    // shutdown ends every connection and its own processes, and then runuser ends too.
    pid_t postmaster = -1;
    if (std::FILE* file = std::fopen((server.folder + "/data/postmaster.pid").c_str(), "r")) {
        long number = 0;
        if (std::fscanf(file, "%ld", &number) == 1 && number > 1)
            postmaster = static_cast<pid_t>(number);
        std::fclose(file);
    }
    // Without a readable PID file the signal goes to the forked child instead.
    kill(postmaster > 0 ? postmaster : server.pid, SIGTERM);
    for (int wait = 0; wait < 100; ++wait) {
        int status = 0;
        if (waitpid(server.pid, &status, WNOHANG) == server.pid) {
            server.pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The server goes first, since killing runuser alone would not end it. The last waitpid can
    // block because its child has just been sent SIGKILL.
    if (postmaster > 0)
        kill(postmaster, SIGKILL);
    kill(server.pid, SIGKILL);
    waitpid(server.pid, nullptr, 0);
    server.pid = -1;
}
