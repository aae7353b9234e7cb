// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window built from the option table.
#include "dialogs/CGenericSettingsDlg.h"

#include <QLabel>

namespace vlk {
namespace {

constexpr int kWidth = 220;
constexpr int kLineHeight = 16;

}  // namespace

CGenericSettingsDlg::CGenericSettingsDlg(std::string_view section, const QString& caption,
                                         QWidget* parent)
    : CSettingsDlgBase(0, caption, kWidth, 10, parent) {
    setObjectName(QStringLiteral("settings-") +
                  QString::fromLatin1(section.data(), section.size()));
    int y = 7;
    for (const OptionRow& row : OptionRows()) {
        if (OptionSection(row) != section || row.type == OptionType::Text) continue;
        const QString help = QString::fromUtf8(row.help.data(), qsizetype(row.help.size()));
        QWidget* control = nullptr;
        if (row.type == OptionType::Flag) {
            control = AddCheckBox(0, help, 7, y, kWidth - 14, 10);
        } else {
            QLabel* label = AddLabel(0, help, 7, y + 2, 120, 8);
            if (row.type == OptionType::Choice) {
                control = AddList(0, ChoiceItems(row), 130, y, kWidth - 137, 12);
            } else {
                auto* number = Units().Place(new QSpinBox(this), 0, 130, y, kWidth - 137, 12);
                number->setRange(row.low, row.high);
                control = number;
            }
            label->setBuddy(control);
        }
        control->setAccessibleName(help);
        lines_.push_back({control, &row});
        y += kLineHeight;
    }
    AddSaveCancel(0, 0, kWidth / 2, y + 4);
    Units().SetClientSize(this, kWidth, y + 24);
}

void CGenericSettingsDlg::LoadFromRecord() {
    if (!Record()) return;
    ConfFile none;
    const ConfFile& conf = conf_ ? *conf_ : none;
    for (const Line& line : lines_) {
        const QString value = QString::fromStdString(OptionValue(*line.row, *Record(), conf));
        if (auto* box = qobject_cast<QCheckBox*>(line.control)) {
            box->setChecked(value == QLatin1String("1"));
        } else if (auto* list = qobject_cast<QComboBox*>(line.control)) {
            list->setCurrentIndex(list->findText(value));
        } else if (auto* number = qobject_cast<QSpinBox*>(line.control)) {
            number->setValue(value.toInt());
        }
    }
}

void CGenericSettingsDlg::SaveToRecord() {
    if (!Record()) return;
    for (const Line& line : lines_) {
        if (line.row->store == OptionStore::Conf && !conf_) continue;
        QString value;
        if (auto* box = qobject_cast<QCheckBox*>(line.control)) {
            value = box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        } else if (auto* list = qobject_cast<QComboBox*>(line.control)) {
            if (list->currentIndex() < 0) continue;
            value = list->currentText();
        } else if (auto* number = qobject_cast<QSpinBox*>(line.control)) {
            value = QString::number(number->value());
        }
        ConfFile none;
        SetOptionValue(*line.row, value.toStdString(), *Record(), conf_ ? *conf_ : none);
    }
}

}  // namespace vlk
