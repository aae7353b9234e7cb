// SPDX-License-Identifier: GPL-3.0-or-later
// Texts of the step failure reasons.
#include "engines/StepOutcome.h"

namespace vlk {

// Each reason returns a fixed lowercase phrase. With no default case, a compiler can warn when a
// reason has no text, and a value outside the enumerators (cast from an integer) reaches "unknown
// error".
std::string_view ReasonText(FailReason reason) {
    switch (reason) {
        case FailReason::None:
            return "no error";
        case FailReason::SourceUnreadable:
            return "source unreadable";
        case FailReason::NotThisFormat:
            return "not this format";
        case FailReason::NoAudio:
            return "no audio";
        case FailReason::LayoutNotSupported:
            return "layout not supported";
        case FailReason::PluginMissing:
            return "plug-in missing";
        case FailReason::CodecError:
            return "codec error";
        case FailReason::WriteFailed:
            return "write failed";
        case FailReason::OutputExists:
            return "output exists";
        case FailReason::SourceChanged:
            return "source changed";
        case FailReason::OutputFolder:
            return "output folder unusable";
        case FailReason::OutOfResources:
            return "out of resources";
        case FailReason::VerifyFailed:
            return "verification failed";
    }
    return "unknown error";
}

// Done and Cancelled give one word and drop any detail; a failure gives its reason's text plus ":
// detail" when a detail exists, so WriteFailed with "disk full" reads "write failed: disk full".
std::string StepOutcome::Text() const {
    if (status == StepStatus::Done) return "done";
    if (status == StepStatus::Cancelled) return "cancelled";
    std::string text(ReasonText(reason));
    if (!detail.empty()) text += ": " + detail;
    return text;
}

}  // namespace vlk
