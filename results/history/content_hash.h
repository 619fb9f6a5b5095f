// What a session is known by in the store: the SHA-256 of its results file's bytes, so that the
// same file, a copy or a link is one session however it is named.
#pragma once

#include <string>
#include <string_view>

// 64 lower-case hexadecimal digits.
std::string contentHash(std::string_view bytes);
