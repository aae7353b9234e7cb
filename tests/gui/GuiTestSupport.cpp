// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the GUI suites.
#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/TestSupport.h"

namespace vlk::test {

// The working directory is saved at construction, so the guard must be made before the test
// changes it.
CurrentDirectoryGuard::CurrentDirectoryGuard() : saved_(std::filesystem::current_path().string()) {}

CurrentDirectoryGuard::~CurrentDirectoryGuard() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if the saved folder is gone. In
    // that case the directory is left unchanged.
    std::filesystem::current_path(saved_, ignored);
}

void IsolateUserState() {
    // The folder name carries the process id, so parallel test runs do not share settings.
    const QString folder =
        QDir::tempPath() +
        QStringLiteral("/vlk-gui-test-%1").arg(QCoreApplication::applicationPid());
    // Only QSettings opened in IniFormat and user scope are redirected. The vlk/vlk file is
    // cleared so nothing from an earlier run is read.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vlk"),
              QStringLiteral("vlk"))
        .clear();
}

std::string UseConfigFolderIn(const std::string& root) {
    const std::string config = root + "/config";
    std::filesystem::create_directories(config + "/vlk");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    return config + "/vlk/Settings.dat";
}

QStringList ChineseLeftIn(QWidget* window) {
    QStringList left;
    // Each text is reported at most once, at its first character in U+3000–U+9FFF (CJK
    // punctuation, kana and ideographs) or U+FF00–U+FFEF (fullwidth forms).
    auto check = [&left](const QObject* owner, const QString& text) {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if ((u >= 0x3000 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef)) {
                left.append(owner->objectName() + QStringLiteral(" (") +
                            QString::fromLatin1(owner->metaObject()->className()) +
                            QStringLiteral("): ") + text);
                return;
            }
        }
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren searches recursively but leaves out the window itself, so the window is added
    // first and its own title is checked too.
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        check(w, w->windowTitle());
        check(w, w->toolTip());
        check(w, w->statusTip());
        if (auto* label = qobject_cast<QLabel*>(w)) check(w, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) check(w, button->text());
        if (auto* box = qobject_cast<QGroupBox*>(w)) check(w, box->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w)) check(w, edit->placeholderText());
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) check(w, combo->itemText(i));
        }
        // Only the root-level rows of the model are visited, in display and tooltip roles,
        // together with the horizontal header texts.
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* model = view->model();
            for (int column = 0; column < model->columnCount(); ++column)
                check(w, model->headerData(column, Qt::Horizontal).toString());
            for (int row = 0; row < model->rowCount(); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    check(w, model->index(row, column).data().toString());
                    check(w, model->index(row, column).data(Qt::ToolTipRole).toString());
                }
            }
        }
        for (const QAction* action : w->actions()) {
            // The action itself is passed as the owner, so the report names the action rather than
            // the widget holding it.
            check(action, action->text());
            check(action, action->toolTip());
        }
    }
    return left;
}

QColor PixelOf(QWidget& widget, int x, int y) {
    // Every call renders the widget again, so a sequence of reads is slow but always current.
    const QImage image = widget.grab().toImage();
    return image.pixelColor(x, y);
}

}  // namespace vlk::test
