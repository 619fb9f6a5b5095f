// POSIX: a closed standard descriptor is taken by the root directory opened read-only. Nothing can
// be written to it (EBADF, as on a closed descriptor) and reading it fails (EISDIR), and unlike a
// device it exists on every system, also in a bare chroot.
#include "platform/standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int occupyClosedStandardDescriptors()
{
    int closed = 0;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        closed |= 1 << descriptor;
        // The lower ones are open by now, so the lowest free number is this one.
        const int held = open("/", O_RDONLY | O_DIRECTORY);
        if (held >= 0 && held != descriptor) {
            dup2(held, descriptor);
            close(held);
        }
    }
    return closed;
}
