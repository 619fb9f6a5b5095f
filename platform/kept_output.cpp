// The tail is kept in a string that grows to twice its share and is then cut back to it: one
// move of keptOutputBytes for every keptOutputBytes read, so the work stays linear.
#include "platform/kept_output.h"

#include <algorithm>

KeptOutput keepHeadAndTail(const std::function<std::size_t(char* buffer, std::size_t size)>& read)
{
    KeptOutput kept;
    std::string tail;
    char chunk[65536];
    for (std::size_t got = 0; (got = read(chunk, sizeof chunk)) > 0;) {
        const std::size_t toHead = std::min(got, keptOutputBytes - std::min(kept.text.size(), keptOutputBytes));
        kept.text.append(chunk, toHead);
        tail.append(chunk + toHead, got - toHead);
        if (tail.size() >= 2 * keptOutputBytes) {
            const std::size_t dropped = tail.size() - keptOutputBytes;
            kept.bytesCut += static_cast<long long>(dropped);
            tail.erase(0, dropped);
        }
    }
    // Up to twice the share, nothing is cut.
    if (kept.text.size() + tail.size() > 2 * keptOutputBytes) {
        const std::size_t dropped = tail.size() - keptOutputBytes;
        kept.bytesCut += static_cast<long long>(dropped);
        tail.erase(0, dropped);
    }
    kept.text += tail;
    return kept;
}
