// What the end-to-end tests expect of every orvane build: the fixed texts of a run, a checker for
// the results block, and a temporary drive folder to run in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/program_builds.h"
#include "testing/program_runner.h"
#include "testing/test_directory.h"

inline const std::string orvaneBanner =
    "\nORVANE Version 2.00.06 BETA  Free to copy and use, no warranty\n\t\tCompiled: Aug  7 1994\n\n";
inline const std::string drivePromptText = "\nEnter drive letter to test, or a number to cancel\n";
inline const std::string startingText = "\nStarting Disk tests...\n";
inline const std::string logCompleteText = "\nTESTS COMPLETE, SEE LOG FILE...\n";
inline const std::string logSeparator = std::string(79, '=') + "\n";

// The four pass messages of one record-size step, in order.
std::vector<std::string> passMessages();

// "\nStarting Disk tests...\n" and the 24 pass messages of a complete run.
std::string progressText();

// Checks that block is exactly one results block (lines 1 to 11) for the given size and drive, with
// every figure in its field; the time-stamp text (24 characters) goes to timestamp.
::testing::AssertionResult isResultsBlock(const std::string& block, int fileSizeMB, char driveShown,
                                          std::string* timestamp = nullptr);

// A temporary ORVANE_DRIVES holding the drive folder "d".
struct DriveRoot {
    DriveRoot();
    std::string drive() const { return root.path + "/d"; }
    std::string scratchPath() const { return drive() + "/ORVANE.$$$"; }
    std::string logPath() const { return drive() + "/ORVANE.LOG"; }

    TestDirectory root;
};

// Every entry below path, relative and sorted, links not followed.
std::vector<std::string> treeOf(const std::string& path);

RunOptions orvaneOptions(const DriveRoot& drives, const std::vector<std::string>& arguments);

// Test parameters: every orvane build, named after it and printed by its name.
