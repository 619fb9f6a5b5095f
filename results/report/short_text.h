// Comparing, copying and searching the short texts of a report line (a label, a column, a
// line of 80 characters) inline, eight bytes at a time: for a few dozen bytes the call into the
// C library's general routines costs more than the work.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

inline std::uint64_t loadWord(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);  // a plain unaligned load
    return word;
}

inline bool sameBytes(const char* a, const char* b, std::size_t size)
{
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8)
        if (loadWord(a + at) != loadWord(b + at))
            return false;
    for (; at < size; ++at)
        if (a[at] != b[at])
            return false;
    return true;
}

inline char* copyBytes(char* to, const char* from, std::size_t size)
{
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 <= size; at += 8)
            std::memcpy(to + at, from + at, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);  // the last word again, overlapping
    } else {
        for (std::size_t at = 0; at < size; ++at)
            to[at] = from[at];
    }
    return to + size;
}

// The first byte in [from, end) that is not c, or end.
inline const char* skipByte(const char* from, const char* end, char c)
{
    const std::uint64_t pattern = 0x0101010101010101u * static_cast<unsigned char>(c);
    const char* at = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - at >= 8; at += 8) {
            const std::uint64_t differs = loadWord(at) ^ pattern;
            if (differs != 0)
                return at + std::countr_zero(differs) / 8;
        }
    }
    while (at < end && *at == c)
        ++at;
    return at;
}

// The text's own copy of a field, its capacity reused.
inline void assignText(std::string& to, std::string_view text)
{
    to.resize(text.size());
    copyBytes(to.data(), text.data(), text.size());
}

// The first byte c in [from, end), or end.
inline const char* findByte(const char* from, const char* end, char c)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const std::uint64_t pattern = ones * static_cast<unsigned char>(c);
    const char* at = from;
    for (; end - at >= 8; at += 8) {
        const std::uint64_t word = loadWord(at) ^ pattern;
        // A byte of word is zero where the text holds c. The test has no false alarm below the
        // first such byte, so on a little-endian machine the lowest flag marks it exactly.
        const std::uint64_t found = (word - ones) & ~word & highs;
        if (found != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return at + std::countr_zero(found) / 8;
            break;
        }
    }
    while (at < end && *at != c)
        ++at;
    return at;
}
