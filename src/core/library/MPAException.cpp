// SPDX-License-Identifier: GPL-3.0-or-later
// Messages and diagnostic text of the MPEG library's exception.
#include "library/MPAException.h"

#include <cerrno>
#include <system_error>

namespace vlk {

CMPAException::CMPAException(MpaErrorCode code, std::optional<std::string> fileName,
                             std::optional<std::string> functionName, bool withSystemError)
    : code_(code),
      withSystemError_(withSystemError),
      systemError_(withSystemError ? errno : 0),
      functionName_(std::move(functionName)),
      fileName_(std::move(fileName)) {}

// Each code returns a string literal, so the pointer stays valid for the whole run and callers
// need not copy it.
const char* CMPAException::Message(MpaErrorCode code) {
    switch (code) {
        case MpaErrorCode::OpenFailed:
            return "无法打开文件.       ";
        case MpaErrorCode::SeekFailed:
            return "无法设置文件位置.       ";
        case MpaErrorCode::ReadFailed:
            return "无法从文件中读取.    ";
        case MpaErrorCode::OutOfBuffer:
            return "超出缓冲范围.         ";
        case MpaErrorCode::VbrHeaderMissing:
            return "未发现 VBR 标题.    ";
        case MpaErrorCode::VbrHeaderIncomplete:
            return "不完全 VBR 标题.      ";
        case MpaErrorCode::NoFrameNearOffset:
            return "规定范围内未找到帧值.                            ";
        case MpaErrorCode::NoFrameFound:
            return "未找到帧值.    ";
    }
    // A value outside the enumerators, such as MpaErrorCode(8), falls through the switch and gets
    // an empty message.
    return "";
}

std::string CMPAException::Describe() const {
    std::string text;
    if (functionName_) text += *functionName_ + ": ";
    if (fileName_) text += "'" + *fileName_ + "'\n";
    text += Message(code_);
    // ReadFailed from ReadFile on 'a.mp3' gives three lines: the function with the quoted name,
    // the message, then the system's text. A captured errno of 0 adds no third line, and without
    // withSystemError systemError_ stays 0.
    if (withSystemError_ && systemError_ != 0) {
        text += "\n" + std::system_category().message(systemError_);
    }
    return text;
}

}  // namespace vlk
