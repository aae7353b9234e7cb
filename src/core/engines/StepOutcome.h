// SPDX-License-Identifier: GPL-3.0-or-later
// How one conversion step ended: done, cancelled, or failed with a reason a user can act on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vlk {

// The values of a task's result field.
enum class StepStatus : int32_t { Failed = 0, Done = 1, Cancelled = 2 };

enum class FailReason : uint8_t {
    None,
    SourceUnreadable,    // missing, not a regular file, or cannot be opened or read
    NotThisFormat,       // the bytes are not what the source's kind promises
    NoAudio,             // a well-formed source that holds no audio
    LayoutNotSupported,  // channels, width or rate this step cannot handle
    PluginMissing,       // a codec plug-in or one of its entry points could not be loaded
    CodecError,          // the codec refused the settings or failed while working
    WriteFailed,         // the output could not be created or written (disk full included)
    OutputExists,        // the policy says to keep an output that is already there
    SourceChanged,       // the source changed while it was being converted
    OutputFolder,        // the output folder is missing, not a folder or not writable
    OutOfResources,      // no file descriptor or memory left: nothing wrong with the file
    VerifyFailed,        // the finished output does not decode to the audio it was made from
};

// A short English text for the reason, for terminals and logs.
std::string_view ReasonText(FailReason reason);

struct StepOutcome {
    StepStatus status = StepStatus::Failed;
    FailReason reason = FailReason::None;
    std::string detail;  // what the codec, the loader or the system said, when it said anything

    static StepOutcome Done(std::string detail = {}) {
        return {StepStatus::Done, FailReason::None, std::move(detail)};
    }
    static StepOutcome Cancelled() { return {StepStatus::Cancelled, FailReason::None, {}}; }
    static StepOutcome Failed(FailReason reason, std::string detail = {}) {
        return {StepStatus::Failed, reason, std::move(detail)};
    }
    bool Ok() const { return status == StepStatus::Done; }
    // "reason" or "reason: detail".
    std::string Text() const;
};

}  // namespace vlk
