// Headless Chromium's screenshot of a chart file, for the tests that check a chart the way its
// reader sees it: an 800 x 500 window, as a browser shows the SVG.
#pragma once

#include <string>

#include "testing/png_image.h"

// The decoded screenshot, written into directory; width 0, with the reason printed, where
// Chromium is not installed. A browser that fails or writes no image fails the calling test.
PngImage screenshotOfChart(const std::string& chartPath, const std::string& directory);
