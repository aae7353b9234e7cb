// SPDX-License-Identifier: GPL-3.0-or-later
// Turning the file list and the chosen target into the queue of conversion steps.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engines/ConversionTask.h"
#include "pipeline/Targets.h"
#include "settings/ConverterSettings.h"
#include "settings/LibraryOptions.h"

namespace vlk {

struct TaskPlan {
    std::deque<StepPlan> queue;
    int32_t totalFiles = 0;
    // By list position: the output is already newer than its source, nothing is planned.
    std::vector<bool> upToDate;
    // By list position: the file's output is the newer version of the one in its place, which
    // it replaces whatever the existing-file policy says.
    std::vector<bool> replacesOutput;
    // By list position: the file is copied as it is instead of converted.
    std::vector<bool> copied;
    // By list position: the path each output wants (empty for a file planned no step).
    std::vector<std::string> outputs;
    // By list position: the folder that must exist before the output's sub-folders are made.
    std::vector<std::string> outputRoots;
};

// Plans every step of a run before anything runs. The last step of each file names the output
// it wants (OutputNaming); the scheduler decides the name when it commits the output. Only the
// "skip" policy and an update run ask the file system now. Each task carries a copy of the
// settings its engine needs. relativeFolders, by list position, are where a folder walk found
// each file; a missing or empty one is a file given on its own.
TaskPlan PlanTasks(const Target& target, const std::vector<std::string>& files,
                   const ConverterSettings& settings, const ConfFile& conf = {},
                   const LibraryOptions& library = {},
                   const std::vector<std::string>& relativeFolders = {});

}  // namespace vlk
