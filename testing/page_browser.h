// Headless Chromium on a page, for the tests that check a page the way its reader sees it: its
// DOM after loading (with script on or off, in the light or the dark scheme) and its screenshot.
#pragma once

#include <string>

#include "testing/png_image.h"

struct PageView {
    bool javascript = true;
    bool dark = false;
    int width = 1200;
    int height = 900;
};

// The path of chromium, or "" (with the reason printed) where it is not installed.
std::string chromiumForTests();

// The DOM as Chromium serialises it after loading the page; a browser that fails fails the test.
std::string domOfPage(const std::string& pagePath, const PageView& view);

// The decoded screenshot, written into directory.
PngImage screenshotOfPage(const std::string& pagePath, const std::string& directory, const PageView& view);
