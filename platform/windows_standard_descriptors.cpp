// Windows: the C runtime hands out its descriptors like POSIX does, lowest first, so a closed
// standard descriptor is taken by the NUL device opened in the other direction: writing it fails
// with EBADF and reading it yields nothing, as with a closed one.
#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <io.h>

int occupyClosedStandardDescriptors()
{
    int closed = 0;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        const intptr_t handle = _get_osfhandle(descriptor);
        if (handle != -1 && handle != -2)
            continue;
        closed |= 1 << descriptor;
        if (handle == -2)  // no console handle, but the runtime keeps the number reserved
            continue;
        const int held = _open("NUL", descriptor == 0 ? _O_WRONLY : _O_RDONLY);
        if (held >= 0 && held != descriptor) {
            _dup2(held, descriptor);
            _close(held);
        }
    }
    return closed;
}
