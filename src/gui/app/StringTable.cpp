// SPDX-License-Identifier: GPL-3.0-or-later
// The program's string table.
#include "app/StringTable.h"

#include <QCoreApplication>

namespace vlk {

// The source texts are Chinese and are translated under the "StringTable" context on each call,
// with nothing cached. After the translators change, the next call returns the new language.
QString LoadString(int id) {
    switch (id) {
        case string_ids::kAboutSystemMenu:
            return QCoreApplication::translate("StringTable", "关于Velk Audio Converter(&A)");
        case string_ids::kAbout:
            return QCoreApplication::translate("StringTable", "关于");
        case string_ids::kAddFiles:
            return QCoreApplication::translate("StringTable", "添加文件");
        case string_ids::kRemoveFiles:
            return QCoreApplication::translate("StringTable", "移除文件");
        case string_ids::kClearList:
            return QCoreApplication::translate("StringTable", "清空列表");
        // Any number without an entry falls here.
        default:
            return {};
    }
}

}  // namespace vlk
