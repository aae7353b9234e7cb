// The About box: program icon, name and version, and an OK button.
#include "app/CAboutDlg.h"

#include <QLabel>

#include "support/CGroupBox.h"
#include "support/CXTargetButton.h"
#include "support/DialogUnits.h"
#include "support/ResourceIcons.h"

namespace vlk {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(tr("关于 Velk Audio Converter"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(DialogUnits::DialogFont());
    const DialogUnits du(font());
    du.SetClientSize(this, 218, 111);

    du.Place(new CGroupBox(this), 0, 7, 3, 204, 83);
    du.Place(new CGroupBox(this), 0, 11, 33, 195, 50);
    // The inner frame says what the program does, instead of standing empty.
    auto* about = du.Place(
        new QLabel(tr("把一整个列表的音频文件转换为 WAV、MP3、Ogg Vorbis 或 Monkey's Audio。"
                      "编解码器是程序旁 Plugins 文件夹中的插件。"),
                   this),
        0, 16, 39, 185, 40);
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // An icon control shows its icon at the system's large icon size.
    auto* icon = new QLabel(this);
    icon->setPixmap(ResourceIcons::Pixmap(128, QSize(32, 32), devicePixelRatioF()));
    icon->setGeometry(QRect(du.X(12), du.Y(12), 32, 32));

    auto* text = new QLabel(tr("Velk Audio Converter (VLK) 版本 1.0"), this);
    text->move(du.X(44), du.Y(17));
    text->adjustSize();

    okButton_ = du.Place(new CXTargetButton(tr("确定"), this), 1, 84, 90, 50, 14);
    okButton_->setDefault(true);
    okButton_->SetIcon(189, CXTargetButton::kIconLeft);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace vlk
