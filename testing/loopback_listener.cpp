// The socket is non-blocking, so counting what came never waits; the kernel's backlog holds a
// connection whose client has already gone, so a browser that ended still shows what it tried.
#include "testing/loopback_listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackListener::LoopbackListener()
{
    descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        failure = std::string("socket: ") + std::strerror(errno);
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
}

LoopbackListener::~LoopbackListener()
{
    if (descriptor >= 0)
        close(descriptor);
}

int LoopbackListener::connectionsMade(std::string& firstRequest)
{
    int count = 0;
    for (;;) {
        const int connection = accept(descriptor, nullptr, nullptr);
        if (connection < 0)
            break;
        if (count == 0) {
            pollfd ready{connection, POLLIN, 0};
            if (poll(&ready, 1, 200) > 0) {
                char line[256] = {};
                const ssize_t got = read(connection, line, sizeof line - 1);
                if (got > 0)
                    firstRequest.assign(line, static_cast<std::size_t>(got));
                firstRequest = firstRequest.substr(0, firstRequest.find('\r'));
            }
        }
        ++count;
        close(connection);
    }
    return count;
}
