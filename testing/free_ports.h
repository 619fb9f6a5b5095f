// TCP ports for daemons a test starts: ports nobody listens on (tests run in parallel, and two
// clusters on one fixed port would find each other's controller), and whether a daemon listens
// on its port yet.
#pragma once

#include <string>
#include <vector>

// count distinct ports the kernel had free a moment ago. They are all held at once while they are
// chosen, so no two are the same; another process may still take one before the daemon binds it,
// which the caller sees as a daemon that failed to start. Empty, with the reason in failure, when
// no socket could be had.
std::vector<int> freeTcpPorts(int count, std::string& failure);

// Whether something accepts connections on this host's port now.
bool tcpPortListening(int port);
