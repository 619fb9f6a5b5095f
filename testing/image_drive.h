// A drive for one node of a test fleet: an ext4 image kept in memory (on /dev/shm) and mounted
// -o loop. Mounted -o loop,sync it is a slow disk: every write waits for the (memory-backed)
// device before it returns. It needs root and loop devices; where they cannot be had, failure
// says why and the test goes on without it.
#pragma once

#include <string>

struct ImageDrive {
    ImageDrive(const std::string& mountPoint, bool synchronousWrites);  // an existing, empty folder
    ~ImageDrive();  // unmounts, detaches the loop device, removes the image
    ImageDrive(const ImageDrive&) = delete;
    ImageDrive& operator=(const ImageDrive&) = delete;

    std::string mountPoint;
    std::string image;
    bool mounted = false;
    std::string failure;  // why it is not mounted
};

// Unmounts and detaches what the drive holds; a description of what could not be undone, or "".
std::string releaseImageDrive(ImageDrive& drive);

// Whether the folder lies on an ext4 file system, as the images do.
bool onExt4(const std::string& folder);
