// SPDX-License-Identifier: GPL-3.0-or-later
// Checking a finished output before it is committed: it is decoded by our own decoder and
// compared with the audio its last step was given, sample for sample when the target is
// lossless, by length and by not being silent where that audio is not when it is lossy.
#pragma once

#include <string>

#include "engines/ConversionTask.h"

namespace vlk {

struct OutputCheck {
    std::string output;     // the finished output (a held path)
    std::string reference;  // the WAV the last step read; empty when it read a pipe
    bool lossless = false;
    bool sameBytes = false;  // a copy: the output must hold the reference's bytes
    // Our decoder of the target's format, with its identifier; null when the output is a WAV
    // and is read as it is.
    EngineRoutine decoder = nullptr;
    std::string decoderId;
    std::string scratchFolder;  // where the decoded audio is written while it is compared
};

// Empty when the output holds what it should, else why not. Runs on the worker thread that made
// the output; touches nothing but the files named and a temporary file of its own.
std::string CheckOutput(const OutputCheck& check);

}  // namespace vlk
