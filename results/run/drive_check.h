// The drive folder, looked at before the first run: orvane fails at once on a folder that does
// not exist, with a message that names no folder, so the user learns which folder it was first;
// and on a read-only one, which the mount table shows before any run.
#pragma once

#include <vector>

#include "results/run/plan.h"
#include "results/run/session.h"

// A note on standard error when an orvane build is to run and the drive's folder is missing.
// Only a note: the runs go on and record orvane's own failure.
void noteMissingDrive(const RunRequest& request, const std::vector<PlannedBuild>& builds, const RunSystem& system);

// False, with a message on standard error, when an orvane build is to run and the drive's file
// system is mounted read-only: every run would fail at its first write, and the mount table
// says so before the first.
bool driveWritable(const RunRequest& request, const std::vector<PlannedBuild>& builds, const DriveFacts& drive,
                   const RunSystem& system);
