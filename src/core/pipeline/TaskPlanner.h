// Turning the file list and the chosen target into the queue of conversion steps.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/ConversionTask.h"
#include "settings/ConverterSettings.h"

namespace vlk {

struct TaskPlan {
    std::deque<ConversionTask> queue;
    int32_t totalFiles = 0;
};

// Plans every step of a run before anything runs; only asks the file system whether names exist.
// engineSettings of each task points into settings, which must outlive the run.
TaskPlan PlanTasks(std::string_view engineId, const std::vector<std::string>& files,
                   const ConverterSettings& settings);

}  // namespace vlk
