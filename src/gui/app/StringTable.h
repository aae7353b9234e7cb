// SPDX-License-Identifier: GPL-3.0-or-later
// The program's string table: texts looked up by number (toolbar tooltips, menu items).
#pragma once

#include <QString>

namespace vlk {

namespace string_ids {
inline constexpr int kAboutSystemMenu = 101;
inline constexpr int kAbout = 114;
inline constexpr int kAddFiles = 120;
inline constexpr int kRemoveFiles = 121;
inline constexpr int kClearList = 122;
}  // namespace string_ids

// The text of a string-table entry; empty for a number without one.
QString LoadString(int id);

}  // namespace vlk
