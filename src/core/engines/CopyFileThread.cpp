// SPDX-License-Identifier: GPL-3.0-or-later
// The copy engine: a source already in the form its output should take (the target's own
// format, or a lossy file that converting would only make worse) is copied byte for byte, its
// tags with it.
#include <cerrno>
#include <cstring>
#include <vector>

#include "engines/Engines.h"

namespace vlk {

void CopyFileThread(ConversionTask* task) {
    File::OpenError why{};
    File in = OpenStepSource(*task, &why);
    if (!in) return void(task->outcome = SourceOpenFailure(why));
    File out = CreateStepDestination(*task);
    if (!out) {
        return FailStep(
            task, IsResourceError(errno) ? FailReason::OutOfResources : FailReason::WriteFailed,
            std::strerror(errno));
    }
    const uint64_t total = in.Size().value_or(0);
    uint64_t copied = 0;
    std::vector<uint8_t> block(1 << 20);
    for (;;) {
        if (task->cancel.load() != 0) return void(task->outcome = StepOutcome::Cancelled());
        errno = 0;
        const size_t got = in.Read(block.data(), block.size());
        if (got == 0) {
            if (errno != 0)
                return FailStep(task, FailReason::SourceUnreadable, std::strerror(errno));
            break;
        }
        if (!out.Write(block.data(), got)) {
            return FailStep(task, FailReason::WriteFailed, std::strerror(errno));
        }
        copied += got;
        if (total > 0) {
            task->progress.store(task->base +
                                 int32_t(uint64_t(task->span) * std::min(copied, total) / total));
        }
    }
    if (!out.Close()) return FailStep(task, FailReason::WriteFailed, std::strerror(errno));
    task->progress.store(task->base + task->span);
    task->outcome = StepOutcome::Done();
}

const EngineDescriptor kCopyFileEngine{
    .id = engine_ids::kCopyFile,
    .routine = &CopyFileThread,
    .readsPipe = true,
    .writesPipe = true,
    .maxAtOnce = 0,
    .layouts = {},
};

}  // namespace vlk
