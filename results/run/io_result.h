// What became of a step that opens or writes a file or stream: done, or the system's reason.
// The platform calls and the RunSystem's writes report a failure through errno; it is read once,
// right after the call, and handed on as a value, so nothing in between can change it.
#pragma once

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

struct IoResult {
    bool done = false;
    int error = 0;  // errno's value after a failure; 0 when the system gave no reason
};

inline IoResult ioDone()
{
    return {true, 0};
}

// A failure, with the reason the system left in errno.
inline IoResult ioFailed()
{
    return {false, errno};
}

// The reason for a message: the system's, or "write error" when it gave none.
inline std::string reasonOf(const IoResult& result)
{
    return result.error != 0 ? std::strerror(result.error) : "write error";
}

// One of the RunSystem's writes (false with errno on a failure). errno is cleared first: a
// stream that fails without a reason must not be blamed on an earlier call's.
inline IoResult writeThrough(const std::function<bool(const std::string&)>& write, const std::string& text)
{
    errno = 0;
    return write(text) ? ioDone() : ioFailed();
}
