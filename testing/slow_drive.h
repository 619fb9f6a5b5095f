// A slow drive for one node of a test fleet: an ext4 image kept in memory (on /dev/shm) and
// mounted -o loop,sync, so that every write waits for the (memory-backed) device before it
// returns. It needs root and loop devices; where they cannot be had, failure says why and the
// test goes on without it.
#pragma once

#include <string>

struct SlowDrive {
    SlowDrive(const std::string& mountPoint);  // an existing, empty folder
    ~SlowDrive();                              // unmounts, detaches the loop device, removes the image
    SlowDrive(const SlowDrive&) = delete;
    SlowDrive& operator=(const SlowDrive&) = delete;

    std::string mountPoint;
    std::string image;
    bool mounted = false;
    std::string failure;  // why it is not mounted
};

// Unmounts and detaches what the drive holds; a description of what could not be undone, or "".
std::string releaseSlowDrive(SlowDrive& drive);
