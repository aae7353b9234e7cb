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

QColor PixelOf(QWidget& widget, int x, int y) {
    const QImage image = widget.grab().toImage();
    return image.pixelColor(x, y);
}

}  // namespace vlk::test
