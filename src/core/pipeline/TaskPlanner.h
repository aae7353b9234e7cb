// Turning the file list and the chosen target into the queue of conversion steps.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engines/ConversionTask.h"
#include "pipeline/Targets.h"
#include "settings/ConverterSettings.h"

namespace vlk {

struct TaskPlan {
    std::deque<StepPlan> queue;
    int32_t totalFiles = 0;
};

// Plans every step of a run before anything runs. The last step of each file names the output
// it wants; the scheduler decides the name when it commits the output. Only the "skip" policy
// asks the file system now. Each task carries a copy of the settings its engine needs.
TaskPlan PlanTasks(const Target& target, const std::vector<std::string>& files,
                   const ConverterSettings& settings, const ConfFile& conf = {});

}  // namespace vlk
