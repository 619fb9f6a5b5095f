// Reads the PNG screenshots headless Chromium makes, for tests: size and pixels of 8-bit RGB or
// RGBA images without interlacing (what Chromium writes); anything else is reported as such.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB per pixel, row by row
    std::string error;                  // "" when decoded
};

PngImage readPng(const std::string& bytes);
