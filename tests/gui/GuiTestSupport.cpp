// Helpers of the GUI suites.
#include "GuiTestSupport.h"

#include <QImage>
#include <QPixmap>
#include <filesystem>
#include <vector>

#include "support/TestSupport.h"

namespace vlk::test {

CurrentDirectoryGuard::CurrentDirectoryGuard() : saved_(std::filesystem::current_path().string()) {}

CurrentDirectoryGuard::~CurrentDirectoryGuard() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
}

void WriteSettingsFile(const std::string& path, ConverterSettings record) {
    record.checkValue = ComputeSettingsCheckValue(record);
    const auto image = EncodeSettings(record);
    WriteBytes(path, std::vector<uint8_t>(image.begin(), image.end()));
}

QColor PixelOf(QWidget& widget, int x, int y) {
    const QImage image = widget.grab().toImage();
    return image.pixelColor(x, y);
}

}  // namespace vlk::test
