// One thread accepts, reads the request's first line and answers 404; it looks for the end of
// the test every 50 ms.
#include "testing/loopback_listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackListener::LoopbackListener()
{
    // SOCK_CLOEXEC here and on accept4 keeps these sockets out of programs the test starts.
    descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        failure = std::string("socket: ") + std::strerror(errno);
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then overwrites address with the real
    // one, from which port is set.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(descriptor, 64) != 0 ||
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        failure = std::string("bind or listen: ") + std::strerror(errno);
        close(descriptor);
        descriptor = -1;
        return;
    }
    port = ntohs(address.sin_port);
    // Started last, so serve() finds a descriptor that is already listening.
    server = std::thread([this] { serve(); });
}

LoopbackListener::~LoopbackListener()
{
    // The order matters: serve() uses the descriptor until it has been joined, so closing comes
    // last. An idle thread sees the flag within about 50 ms.
    stopping = true;
    if (server.joinable())
        server.join();
    if (descriptor >= 0)
        close(descriptor);
}

void LoopbackListener::serve()
{
    while (!stopping) {
        pollfd waiting{descriptor, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::string request;
        pollfd ready{connection, POLLIN, 0};
        // A client that connects but sends nothing holds the thread for 500 ms; it is still
        // answered and counted, with an empty first line.
        if (poll(&ready, 1, 500) > 0) {
            char bytes[512] = {};
            const ssize_t got = read(connection, bytes, sizeof bytes - 1);
            if (got > 0)
                request.assign(bytes, static_cast<std::size_t>(got));
        }
        static const char answer[] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)!write(connection, answer, sizeof answer - 1);
        close(connection);
        const std::lock_guard<std::mutex> lock(guard);
        // "GET /a HTTP/1.1\r\nHost: x" is kept as "GET /a HTTP/1.1"; without a '\r', find gives
        // npos and substr keeps the whole text.
        requests.push_back(request.substr(0, request.find('\r')));
    }
}

int LoopbackListener::connectionsMade(std::string& firstRequest)
{
    // Counting and clearing under one lock means a request is told in one call only. With no
    // requests, firstRequest keeps its old value.
    const std::lock_guard<std::mutex> lock(guard);
    const int count = static_cast<int>(requests.size());
    if (!requests.empty())
        firstRequest = requests.front();
    requests.clear();
    return count;
}
