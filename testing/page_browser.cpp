// Chromium is started as testing/chart_screenshot.cpp starts it: off the network's background
// services, in a profile of its own, without its sandbox only as root. The dark scheme is asked
// for twice, as the system's theme and as Blink's preference, since headless builds differ in
// which one prefers-color-scheme follows. Script is turned off in the profile, as a reader's
// settings turn it off.
#include "testing/page_browser.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/program_search.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"

namespace {

std::vector<std::string> browserArguments(const std::string& profile, const PageView& view)
{
    std::vector<std::string> arguments = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                          "--disable-background-networking", "--disable-component-update",
                                          "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile,
                                          "--window-size=" + std::to_string(view.width) + "," + std::to_string(view.height)};
    if (view.dark) {
        arguments.push_back("--force-dark-mode");
        arguments.push_back("--blink-settings=preferredColorScheme=0");
    }
    // Script off as a reader turns it off, in the profile's settings: Blink's own scriptEnabled
    // switch stops headless Chromium from dumping the DOM or taking the screenshot at all.
    if (!view.javascript) {
        std::filesystem::create_directories(profile + "/Default");
        writeWholeFile(profile + "/Default/Preferences", "{\"profile\": {\"default_content_setting_values\": {\"javascript\": 2}}}");
    }
    if (geteuid() == 0)
        arguments.insert(arguments.begin(), "--no-sandbox");
    return arguments;
}

}  // namespace

std::string chromiumForTests()
{
    const std::string chromium = findProgram("chromium");
    if (chromium.empty())
        std::printf("chromium is not installed: the page is not opened in a browser\n");
    return chromium;
}

std::string domOfPage(const std::string& pagePath, const PageView& view)
{
    TestDirectory profile;
    RunOptions options;
    options.arguments = browserArguments(profile.path, view);
    options.arguments.push_back("--dump-dom");
    options.arguments.push_back("file://" + pagePath);
    options.timeoutSeconds = 90;
    const ProgramRun browser = runProgram(findProgram("chromium"), options);
    EXPECT_EQ(browser.exitStatus, 0) << describeEnding(browser) << browser.standardError;
    return browser.standardOutput;
}

PngImage screenshotOfPage(const std::string& pagePath, const std::string& directory, const PageView& view)
{
    TestDirectory profile;
    const std::string shot = directory + "/page-" + std::string(view.dark ? "dark" : "light") +
                             (view.javascript ? "-js" : "-nojs") + ".png";
    RunOptions options;
    options.arguments = browserArguments(profile.path, view);
    options.arguments.push_back("--screenshot=" + shot);
    options.arguments.push_back("file://" + pagePath);
    options.timeoutSeconds = 90;
    const ProgramRun browser = runProgram(findProgram("chromium"), options);
    EXPECT_TRUE(std::filesystem::exists(shot)) << describeEnding(browser);
    PngImage image = readPng(readWholeFile(shot));
    EXPECT_EQ(image.error, "");
    return image;
}
