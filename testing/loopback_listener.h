// A TCP server on 127.0.0.1 that nothing should ever reach: a page under test names it in every
// address it must not load, and the test then asks how many requests came. It answers each with
// "404" at once, so a browser that does ask is not left waiting. Stopped when it goes out of scope.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LoopbackListener {
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // The requests answered so far, and their first lines; they are forgotten once told.
    int connectionsMade(std::string& firstRequest);

    int descriptor = -1;
    int port = 0;
    std::string failure;  // why there is no listener; "" when it listens

private:
    void serve();
    std::atomic<bool> stopping{false};
    std::mutex guard;
    std::vector<std::string> requests;
    std::thread server;
};
