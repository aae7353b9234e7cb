// The program's string table.
#include "app/StringTable.h"

namespace vlk {

QString LoadString(int id) {
    switch (id) {
        case string_ids::kAboutSystemMenu:
            return QStringLiteral("关于Velk Audio Converter(&A)");
        case string_ids::kAbout:
            return QStringLiteral("关于");
        case string_ids::kAddFiles:
            return QStringLiteral("添加文件");
        case string_ids::kRemoveFiles:
            return QStringLiteral("移除文件");
        case string_ids::kClearList:
            return QStringLiteral("清空列表");
        default:
            return {};
    }
}

}  // namespace vlk
