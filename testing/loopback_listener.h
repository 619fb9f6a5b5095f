// A TCP socket listening on 127.0.0.1 that nothing should ever reach: a test points a browser's
// proxy at it and then asks how many connections came. Closed when it goes out of scope.
#pragma once

#include <string>

struct LoopbackListener {
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // The connections waiting to be accepted, each accepted and closed; what the first asked
    // for (its first line) goes to firstRequest.
    int connectionsMade(std::string& firstRequest);

    int descriptor = -1;
    int port = 0;
    std::string failure;  // why there is no listener; "" when it listens
};
