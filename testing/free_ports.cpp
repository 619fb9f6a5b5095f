// Free ports by asking the kernel: bind to port 0 on every address, read back what it chose; a
// listener by connecting to it.
#include "testing/free_ports.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::vector<int> freeTcpPorts(int count, std::string& failure)
{
    std::vector<int> held;
    std::vector<int> ports;
    for (int index = 0; index < count && failure.empty(); ++index) {
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (probe < 0) {
            failure = std::string("socket: ") + std::strerror(errno);
            break;
        }
        held.push_back(probe);
        // The daemons listen on every address, so the probe does too: a port taken only on
        // another address is as busy for them.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            failure = std::string("bind to a free port: ") + std::strerror(errno);
            break;
        }
        ports.push_back(ntohs(address.sin_port));
    }
    // Never listened on or connected, the probes leave no TIME_WAIT behind: the port is free for
    // the daemon as soon as the probe is closed.
    for (int probe : held)
        close(probe);
    if (!failure.empty())
        ports.clear();
    return ports;
}

bool tcpPortListening(int port)
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool listening = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return listening;
}
