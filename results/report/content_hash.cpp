// FNV-1a over the bytes as read, a block at a time: not a defence against a forger, only a
// test of sameness, which is all a copy named as history needs.
#include "results/report/content_hash.h"

#include <cstdint>
#include <cstdio>
#include <fstream>

std::string contentHashOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "";
    std::uint64_t hash = 14695981039346656037ULL;
    char block[65536];
    while (file) {
        file.read(block, sizeof block);
        for (std::streamsize at = 0; at < file.gcount(); ++at) {
            hash ^= static_cast<unsigned char>(block[at]);
            hash *= 1099511628211ULL;
        }
    }
    if (file.bad())
        return "";
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
