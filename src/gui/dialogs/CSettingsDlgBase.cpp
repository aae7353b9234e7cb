// SPDX-License-Identifier: GPL-3.0-or-later
// The settings windows' common frame, keys, Save and Cancel, and control helpers.
#include "dialogs/CSettingsDlgBase.h"

#include <QAbstractButton>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <cstdio>
#include <cstdlib>

#include "settings/ConverterSettings.h"
#include "support/CGroupBox.h"
#include "support/CXTargetButton.h"

namespace vlk {
namespace {

constexpr int kSaveIcon = 194;
constexpr int kCancelIcon = 195;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 12;
// The code of a "same as the source" button: below 0, so the group's option never takes it.
constexpr int kSourceRadioCode = -10;

}  // namespace

CSettingsDlgBase::CSettingsDlgBase(int templateId, const QString& caption, int width, int height,
                                   QWidget* parent)
    : QDialog(parent), units_(DialogUnits::DialogFont()) {
    setObjectName(QString::number(templateId));
    setWindowTitle(caption);
    // Caption with a close box, fixed frame, kept above other windows.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowStaysOnTopHint);
    setModal(true);
    setFont(DialogUnits::DialogFont());
    units_.SetClientSize(this, width, height);
}

void CSettingsDlgBase::setVisible(bool visible) {
    if (visible && !isVisible()) {
        LoadFromRecord();
        // The window object outlives its openings; without this the control that had the focus
        // last time would get it again (and the general window's folder field reacts to that).
        for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden()) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    QDialog::setVisible(visible);
}

void CSettingsDlgBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, not on the window that opened it.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CSettingsDlgBase::OnSave() {
    SaveToRecord();
    accept();
}

void CSettingsDlgBase::OnCancel() {
    reject();
}

void CSettingsDlgBase::keyPressEvent(QKeyEvent* event) {
    // Enter presses the push button that has the focus and anywhere else Save, the default
    // button: a user who changed a list and pressed Enter means to keep the change. Esc is the
    // dialog's own cancel.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (!button || button->window() != this) button = saveButton_;
        if (button && button->isEnabled()) button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

CXTargetButton* CSettingsDlgBase::AddIconButton(int id, const QString& text, int iconId, int x,
                                                int y, int w, int h) {
    auto* button = units_.Place(new CXTargetButton(text, this), id, x, y, w, h);
    // Enter is handled by the window, so no button ever becomes the default one.
    button->setAutoDefault(false);
    button->SetIcon(iconId, CXTargetButton::kIconLeft);
    return button;
}

void CSettingsDlgBase::AddSaveCancel(int saveId, int cancelId, int centreX, int y) {
    const int left = centreX - kButtonWidth - kButtonGap / 2;
    saveButton_ =
        AddIconButton(saveId, tr("保存(&S)"), kSaveIcon, left, y, kButtonWidth, kButtonHeight);
    cancelButton_ = AddIconButton(cancelId, tr("取消(&C)"), kCancelIcon,
                                  left + kButtonWidth + kButtonGap, y, kButtonWidth, kButtonHeight);
    // Drawn as the default button, which Enter presses; the window itself handles the key.
    saveButton_->setDefault(true);
    connect(saveButton_, &QPushButton::clicked, this, &CSettingsDlgBase::OnSave);
    connect(cancelButton_, &QPushButton::clicked, this, &CSettingsDlgBase::OnCancel);
}

QGroupBox* CSettingsDlgBase::AddGroupBox(const QString& title, int x, int y, int w, int h) {
    auto* box = units_.Place(new CGroupBox(title, this), 0, x, y, w, h);
    // A frame only: the controls inside are the window's own children.
    box->setFocusPolicy(Qt::NoFocus);
    box->lower();
    return box;
}

QLabel* CSettingsDlgBase::AddLabel(int id, const QString& text, int x, int y, int w, int h) {
    auto* label = units_.Place(new QLabel(text, this), id, x, y, w, h);
    caption_ = label;
    return label;
}

QCheckBox* CSettingsDlgBase::AddCheckBox(int id, const QString& text, int x, int y, int w, int h) {
    return InBox(units_.Place(new QCheckBox(text, this), id, x, y, w, h));
}

template <class Control>
Control* CSettingsDlgBase::InBox(Control* control) {
    // A control inside a frame belongs to it, so a screen reader names the group it is in.
    const QRect area = control->geometry();
    for (QGroupBox* box : findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        if (box->geometry().contains(area)) {
            control->setParent(box);
            control->setGeometry(area.translated(-box->pos()));
            control->show();
            break;
        }
    }
    return control;
}

void CSettingsDlgBase::Name(QWidget* control) {
    // A list or slider is named by the text just before it: its label (made its buddy, so
    // Alt with the label's key reaches it), or the button that chooses it.
    if (auto* label = qobject_cast<QLabel*>(caption_.data())) {
        label->setBuddy(control);
    } else if (auto* button = qobject_cast<QAbstractButton*>(caption_.data())) {
        control->setAccessibleName(button->text().remove(QLatin1Char('&')));
    }
    caption_ = nullptr;
}

QButtonGroup* CSettingsDlgBase::AddRadioGroup() {
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    return group;
}

QRadioButton* CSettingsDlgBase::AddRadio(QButtonGroup* group, int code, int id, const QString& text,
                                         int x, int y, int w, int h) {
    auto* button = units_.Place(new QRadioButton(text, this), id, x, y, w, h);
    group->addButton(button, code);
    caption_ = button;
    return InBox(button);
}

QRadioButton* CSettingsDlgBase::AddSourceRadio(QButtonGroup* group, std::string_view key, int id,
                                               const QString& text, int x, int y, int w, int h) {
    // A negative code: the group's own option never stores it (see SaveToRecord).
    QRadioButton* button = AddRadio(group, kSourceRadioCode, id, text, x, y, w, h);
    sourceRadios_.push_back({button, RowOf(key, OptionStore::Conf)});
    button->setVisible(layoutConf_ != nullptr);
    return button;
}

void CSettingsDlgBase::SetLayoutConf(ConfFile* conf) {
    layoutConf_ = conf;
    for (const Binding& b : sourceRadios_)
        static_cast<QWidget*>(b.control)->setVisible(conf != nullptr);
}

QComboBox* CSettingsDlgBase::AddList(int id, const QStringList& items, int x, int y, int w, int h) {
    auto* list = units_.Place(new QComboBox(this), id, x, y, w, h);
    list->addItems(items);
    list->setMaxVisibleItems(items.size());
    Name(list);
    return list;
}

QSlider* CSettingsDlgBase::AddSlider(int id, int x, int y, int w, int h) {
    auto* slider = units_.Place(new QSlider(Qt::Horizontal, this), id, x, y, w, h);
    slider->setRange(0, 9);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setPageStep(2);
    Name(slider);
    return slider;
}

void CSettingsDlgBase::EnableControls(std::initializer_list<int> ids, bool enabled) {
    for (const int id : ids) {
        if (auto* control = findChild<QWidget*>(QString::number(id))) {
            control->setEnabled(enabled);
        }
    }
}

void CSettingsDlgBase::CoupleVbrRange(QComboBox* minimum, QComboBox* maximum) {
    auto bitrateAt = [](const QComboBox* list) {
        const int i = list->currentIndex();
        return i >= 0 && size_t(i) < lists::kMp3Bitrates.size() ? lists::kMp3Bitrates[size_t(i)]
                                                                : -1;
    };
    // activated reports the user's choices only, so the correction below is not coupled again.
    connect(maximum, &QComboBox::activated, this, [=] {
        const int low = bitrateAt(minimum);
        const int high = bitrateAt(maximum);
        if (low >= 0 && high >= 0 && high < low) maximum->setCurrentIndex(minimum->currentIndex());
    });
    connect(minimum, &QComboBox::activated, this, [=] {
        const int low = bitrateAt(minimum);
        const int high = bitrateAt(maximum);
        if (low >= 0 && high >= 0 && high < low) minimum->setCurrentIndex(maximum->currentIndex());
    });
}

const OptionRow* CSettingsDlgBase::RowOf(std::string_view key, OptionStore store) {
    const OptionRow* row = FindOption(key);
    if (!row || row->store != store) {
        std::fprintf(stderr, "vlk: no option %.*s\n", int(key.size()), key.data());
        std::abort();
    }
    return row;
}

QStringList CSettingsDlgBase::ChoiceItems(const OptionRow& row) {
    QStringList items;
    for (const std::string& text : ChoiceTexts(row)) items.append(QString::fromStdString(text));
    return items;
}

QStringList CSettingsDlgBase::OptionItems(std::string_view key) {
    return ChoiceItems(*RowOf(key));
}

int32_t CSettingsDlgBase::Stored(std::string_view key) const {
    return record_ ? StoredNumber(*RowOf(key), *record_) : 0;
}

void CSettingsDlgBase::LoadFromRecord() {
    if (!record_) return;
    for (const Binding& b : bindings_) {
        const OptionRow& row = *b.row;
        const bool listed = row.indexField.kind != FieldKind::None;
        if (auto* box = qobject_cast<QCheckBox*>(b.control)) {
            ShowFlag(box, StoredNumber(row, *record_));
        } else if (auto* group = qobject_cast<QButtonGroup*>(b.control)) {
            ShowRadioCode(group, StoredNumber(row, *record_));
        } else if (auto* list = qobject_cast<QComboBox*>(b.control)) {
            ShowListIndex(list, StoredIndex(row, *record_));
        } else if (auto* slider = qobject_cast<QSlider*>(b.control)) {
            slider->setValue(listed ? StoredIndex(row, *record_) : StoredNumber(row, *record_));
        }
    }
    if (!layoutConf_) return;
    for (const Binding& b : sourceRadios_) {
        if (OptionValue(*b.row, *record_, *layoutConf_) == "1")
            static_cast<QRadioButton*>(b.control)->setChecked(true);
    }
}

void CSettingsDlgBase::SaveToRecord() {
    if (!record_) return;
    for (const Binding& b : bindings_) {
        const OptionRow& row = *b.row;
        const bool listed = row.indexField.kind != FieldKind::None;
        if (auto* box = qobject_cast<QCheckBox*>(b.control)) {
            SetStoredNumber(row, *record_, TakeFlag(box));
        } else if (auto* group = qobject_cast<QButtonGroup*>(b.control)) {
            if (group->checkedId() > 0) SetStoredNumber(row, *record_, group->checkedId());
        } else if (auto* list = qobject_cast<QComboBox*>(b.control)) {
            if (list->currentIndex() >= 0) SetByIndex(row, *record_, size_t(list->currentIndex()));
        } else if (auto* slider = qobject_cast<QSlider*>(b.control)) {
            if (listed) {
                SetByIndex(row, *record_, size_t(std::max(slider->value(), 0)));
            } else {
                SetStoredNumber(row, *record_, slider->value());
            }
        }
    }
    if (!layoutConf_) return;
    for (const Binding& b : sourceRadios_) {
        const bool source = static_cast<QRadioButton*>(b.control)->isChecked();
        SetOptionValue(*b.row, source ? "1" : "0", *record_, *layoutConf_);
    }
}

void ShowRadioCode(QButtonGroup* group, int code) {
    if (QAbstractButton* button = code > 0 ? group->button(code) : nullptr) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; opened up, all of them can go.
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) button->setChecked(false);
    group->setExclusive(exclusive);
}

void ShowListIndex(QComboBox* list, int32_t index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

}  // namespace vlk
