// SPDX-License-Identifier: GPL-3.0-or-later
// The exception the MPEG audio frame library raises, with its error codes and diagnostic text.
#pragma once

#include <optional>
#include <string>

namespace vlk {

enum class MpaErrorCode {
    OpenFailed = 0,
    SeekFailed = 1,
    ReadFailed = 2,
    OutOfBuffer = 3,
    VbrHeaderMissing = 4,
    VbrHeaderIncomplete = 5,
    NoFrameNearOffset = 6,
    NoFrameFound = 7,
};

class CMPAException {
  public:
    // When withSystemError is true, errno is captured now so that Describe can name the cause
    // later, after other calls have overwritten it.
    CMPAException(MpaErrorCode code, std::optional<std::string> fileName,
                  std::optional<std::string> functionName, bool withSystemError);

    MpaErrorCode code() const { return code_; }
    bool withSystemError() const { return withSystemError_; }
    const std::optional<std::string>& functionName() const { return functionName_; }
    const std::optional<std::string>& fileName() const { return fileName_; }

    // "function: 'file'\nmessage" with the parts that are present, then the system's text for
    // the captured error on its own line. For diagnostics only; nothing shows it to the user.
    std::string Describe() const;

    // The fixed message of a code.
    static const char* Message(MpaErrorCode code);

  private:
    MpaErrorCode code_;
    bool withSystemError_;
    int systemError_ = 0;
    std::optional<std::string> functionName_;
    std::optional<std::string> fileName_;
};

}  // namespace vlk
