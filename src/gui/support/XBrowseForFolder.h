// SPDX-License-Identifier: GPL-3.0-or-later
// The folder picker: shows a directory chooser and copies the chosen folder into a buffer.
#pragma once

#include <cstddef>

class QWidget;

namespace vlk {

// The smallest buffer XBrowseForFolder accepts.
inline constexpr size_t kMaxPath = 260;

// Opens on initialFolder (the current directory when null or empty). On OK, fills lpszBuf with
// the chosen folder's UTF-8 path and answers true. Answers false when the user cancels or the
// path does not fit the buffer, leaving lpszBuf empty; with no buffer or one smaller than
// kMaxPath it answers false at once and leaves the buffer untouched.
bool XBrowseForFolder(QWidget* owner, const char* initialFolder, char* lpszBuf, size_t dwBufSize);

}  // namespace vlk
