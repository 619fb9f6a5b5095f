// Chromium is started with the flags that keep it off the network and out of any user profile,
// and without its sandbox only when running as root, where the sandbox refuses to start.
#include "testing/chart_screenshot.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/program_search.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"

PngImage screenshotOfChart(const std::string& chartPath, const std::string& directory)
{
    const std::string chromium = findProgram("chromium");
    if (chromium.empty()) {
        std::printf("chromium is not installed: the chart is not rendered\n");
        return {};
    }
    TestDirectory profile;
    const std::string shot = directory + "/chart.png";
    RunOptions options;
    options.arguments = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         "--user-data-dir=" + profile.path, "--screenshot=" + shot, "--window-size=800,500",
                         "file://" + chartPath};
    if (geteuid() == 0)
        options.arguments.insert(options.arguments.begin(), "--no-sandbox");
    options.timeoutSeconds = 90;
    const ProgramRun browser = runProgram(chromium, options);
    EXPECT_TRUE(std::filesystem::exists(shot)) << describeEnding(browser);
    PngImage image = readPng(readWholeFile(shot));
    EXPECT_EQ(image.error, "");
    return image;
}
