// The start-up banner both programs print: product name, version, notice and build date.
#pragma once

inline constexpr const char* bannerBuildDate = "Aug  7 1994";
inline constexpr const char* bannerNotice = "Free to copy and use, no warranty";

// Prints the banner in one formatted write to standard output.
void printBanner(const char* productName, const char* version);
