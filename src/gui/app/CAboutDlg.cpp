// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: program icon, name and the version of this build, where the codecs are loaded
// from, the licence, and the libraries the program uses with theirs.
#include "app/CAboutDlg.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "base/PluginLibrary.h"
#include "support/CGroupBox.h"
#include "support/CXTargetButton.h"
#include "support/DialogUnits.h"
#include "support/ResourceIcons.h"

namespace vlk {

namespace {

// Names and licences as their authors publish them; shown as they are in every language.
constexpr const char* kLibraries =
    "Qt 6: LGPL-3.0-only\n"
    "FFmpeg (libavformat, libavcodec, libswresample, libavutil): LGPL-2.1-or-later, "
    "GPL-2.0-or-later as Debian builds it\n"
    "LAME (libmp3lame): LGPL-2.0-or-later\n"
    "libmpg123: LGPL-2.1-only\n"
    "libmad: GPL-2.0-or-later\n"
    "libogg, libvorbis: BSD-3-Clause\n"
    "TagLib: LGPL-2.1-only or MPL-1.1\n"
    "libsoxr: LGPL-2.1-or-later\n"
    "Monkey's Audio, GoGo and Blade plug-ins: written for VLK, GPL-3.0-or-later";

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(tr("关于 Velk Audio Converter"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(DialogUnits::DialogFont());
    const DialogUnits du(font());
    du.SetClientSize(this, 238, 206);

    du.Place(new CGroupBox(this), 0, 7, 3, 224, 178);
    du.Place(new CGroupBox(this), 0, 11, 33, 215, 148);
    // The inner frame says what the program does and where its codecs come from: the folder
    // of this installation, found as the program finds it.
    auto* about = du.Place(new QLabel(tr("把一整个列表的音频文件转换为同一种格式。"
                                         "编解码器插件从这个文件夹载入：%1")
                                          .arg(QString::fromStdString(PluginDirectory())),
                                      this),
                           0, 16, 38, 205, 30);
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    about->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* licence = du.Place(new QLabel(tr("VLK 是自由软件，按 GNU 通用公共许可证第 3 版或"
                                           "（由你选择）任何更新的版本发布"
                                           "（GPL-3.0-or-later），不提供任何担保。"
                                           "它使用下面这些库："),
                                        this),
                             0, 16, 70, 205, 26);
    licence->setWordWrap(true);
    licence->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* libraries =
        du.Place(new QPlainTextEdit(QString::fromLatin1(kLibraries), this), 0, 16, 97, 205, 80);
    libraries->setObjectName(QStringLiteral("libraries"));
    libraries->setReadOnly(true);
    libraries->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    libraries->setAccessibleName(tr("使用的库和它们的许可证"));
    licence->setBuddy(libraries);

    // An icon control shows its icon at the system's large icon size.
    auto* icon = new QLabel(this);
    icon->setPixmap(ResourceIcons::Pixmap(128, QSize(32, 32), devicePixelRatioF()));
    icon->setGeometry(QRect(du.X(12), du.Y(12), 32, 32));
    icon->setAccessibleName(QStringLiteral("Velk Audio Converter"));

    // The version is the one this build was made as, the same the package and vlkconvert give.
    auto* text =
        new QLabel(tr("Velk Audio Converter (VLK) 版本 %1").arg(QStringLiteral(VLK_VERSION)), this);
    text->setObjectName(QStringLiteral("version"));
    text->move(du.X(44), du.Y(17));
    text->adjustSize();

    okButton_ = du.Place(new CXTargetButton(tr("确定"), this), 1, 94, 188, 50, 14);
    okButton_->setDefault(true);
    okButton_->SetIcon(189, CXTargetButton::kIconLeft);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace vlk
