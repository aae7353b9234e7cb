// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window built from the option table.
#include "dialogs/CGenericSettingsDlg.h"

#include <QCoreApplication>
#include <QLabel>

namespace vlk {
namespace {

// Widths and positions are in dialog units; the window is kWidth wide and its height follows from
// the number of option lines.
constexpr int kWidth = 250;
// Each option takes one line of 16 units, so the third line starts at 7 + 2 × 16 = 39.
constexpr int kLineHeight = 16;

// One entry of the words table: a key to look up and the untranslated text shown for it.
struct Words {
    std::string_view key;  // an option, or an option and one of its values ("opus.mode=cbr")
    const char* text;
};

// What the window calls the options of the targets that have no window of their own, and their
// values, in the interface's language. Other options show the table's own help and values.
constexpr Words kWords[] = {
    {"flac.level", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "压缩级别 (0 最快, 8 最小)")},
    {"flac.verify", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "编码时解码校验每一帧")},
    {"flac.bits", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "位深度")},
    {"flac.channels", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "声道")},
    {"opus.bitrate", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "比特率 (kbit/s)")},
    {"opus.mode", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "比特率模式")},
    {"opus.complexity", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "复杂度 (0 最快, 10 最好)")},
    {"opus.application", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "适用于")},
    {"opus.channels", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "声道")},
    {"aac.bitrate", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "比特率 (kbit/s)")},
    {"aac.channels", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "声道")},
    {"=source", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "与源文件相同")},
    {"channels=1", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "单声道")},
    {"channels=2", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "立体声")},
    {"bits=16", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "16 位")},
    {"bits=24", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "24 位")},
    {"opus.mode=vbr", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "可变比特率 (VBR)")},
    {"opus.mode=cvbr", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "受限可变比特率")},
    {"opus.mode=cbr", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "固定比特率 (CBR)")},
    {"opus.application=audio", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "音乐和声音")},
    {"opus.application=voip", QT_TRANSLATE_NOOP("vlk::CGenericSettingsDlg", "语音")},
};

// The words for key, tried as it is and then by its ending ("flac.bits=16" as "bits=16"), so
// that one entry serves every target; empty when there are none.
QString WordsFor(std::string_view key) {
    // Each pass tries the whole tail, then drops its first part. For "flac.channels=source" it
    // tries "flac.channels=source", then "channels=source", then "=source", which matches.
    for (std::string_view tail = key;;) {
        for (const Words& w : kWords) {
            if (w.key == tail)
                return QCoreApplication::translate("vlk::CGenericSettingsDlg", w.text);
        }
        // The search starts at 1 so a tail beginning with '=' ("=source") does not find its own
        // first character, which would repeat the same tail forever.
        const size_t cut = tail.find_first_of(".=", 1);
        if (cut == std::string_view::npos) return {};
        // A dot is dropped with the part before it; an '=' is kept, so a value reaches the shared
        // "=value" entries.
        tail = tail.substr(tail[cut] == '=' ? cut : cut + 1);
    }
}

}  // namespace

// The window is made 10 units high and resized once all the lines are placed.
CGenericSettingsDlg::CGenericSettingsDlg(std::string_view section, const QString& caption,
                                         QWidget* parent)
    : CSettingsDlgBase(0, caption, kWidth, 10, parent) {
    setObjectName(QStringLiteral("settings-") +
                  QString::fromLatin1(section.data(), section.size()));
    int y = 7;
    for (const OptionRow& row : OptionRows()) {
        // Text options get no line.
        if (OptionSection(row) != section || row.type == OptionType::Text) continue;
        // The table's help text is used only when the words table has nothing for the key.
        const QString own = WordsFor(row.key);
        const QString help =
            own.isEmpty() ? QString::fromUtf8(row.help.data(), qsizetype(row.help.size())) : own;
        QWidget* control = nullptr;
        if (row.type == OptionType::Flag) {
            control = AddCheckBox(0, help, 7, y, kWidth - 14, 10);
        } else {
            // The label sits 2 units lower than its control so the two line up.
            QLabel* label = AddLabel(0, help, 7, y + 2, 120, 8);
            if (row.type == OptionType::Choice) {
                // Each item shows its words and keeps the value the option takes as its data.
                QComboBox* list = AddList(0, {}, 130, y, kWidth - 137, 12);
                for (const QString& value : ChoiceItems(row)) {
                    const QString words =
                        WordsFor(std::string(row.key) + "=" + value.toStdString());
                    list->addItem(words.isEmpty() ? value : words, value);
                }
                // AddList sized the list for the empty item list it was given, so the limit is set
                // again now that it has items.
                list->setMaxVisibleItems(list->count());
                control = list;
            } else {
                // A number option becomes a spin box limited to the row's low and high values.
                auto* number = Units().Place(new QSpinBox(this), 0, 130, y, kWidth - 137, 12);
                number->setRange(row.low, row.high);
                control = number;
            }
            // Lists already get the label as buddy through AddList; spin boxes get it only here.
            label->setBuddy(control);
        }
        control->setAccessibleName(help);
        lines_.push_back({control, &row});
        y += kLineHeight;
    }
    AddSaveCancel(0, 0, kWidth / 2, y + 4);
    // The height leaves room for the buttons: with three options y ends at 55, the buttons sit at
    // 59 and are 14 high, and the client area is 79 units high.
    Units().SetClientSize(this, kWidth, y + 24);
}

void CGenericSettingsDlg::LoadFromRecord() {
    if (!Record()) return;
    ConfFile none;
    // Without a conf file, values are read against an empty one.
    const ConfFile& conf = conf_ ? *conf_ : none;
    for (const Line& line : lines_) {
        const QString value = QString::fromStdString(OptionValue(*line.row, *Record(), conf));
        if (auto* box = qobject_cast<QCheckBox*>(line.control)) {
            box->setChecked(value == QLatin1String("1"));
        } else if (auto* list = qobject_cast<QComboBox*>(line.control)) {
            // A stored value that is not among the list's items gives -1, which shows no item.
            list->setCurrentIndex(list->findData(value));
        } else if (auto* number = qobject_cast<QSpinBox*>(line.control)) {
            // A value that is not a number reads as 0.
            number->setValue(value.toInt());
        }
    }
}

void CGenericSettingsDlg::SaveToRecord() {
    if (!Record()) return;
    for (const Line& line : lines_) {
        // Options kept in vlk.conf cannot be written without a conf file, so their stored values
        // stay.
        if (line.row->store == OptionStore::Conf && !conf_) continue;
        QString value;
        if (auto* box = qobject_cast<QCheckBox*>(line.control)) {
            value = box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        } else if (auto* list = qobject_cast<QComboBox*>(line.control)) {
            // With no item chosen, the option keeps its stored value.
            if (list->currentIndex() < 0) continue;
            value = list->currentData().toString();
        } else if (auto* number = qobject_cast<QSpinBox*>(line.control)) {
            value = QString::number(number->value());
        }
        // Only rows stored in the record reach here without a conf file, since conf rows were
        // skipped above.
        ConfFile none;
        SetOptionValue(*line.row, value.toStdString(), *Record(), conf_ ? *conf_ : none);
    }
}

}  // namespace vlk
