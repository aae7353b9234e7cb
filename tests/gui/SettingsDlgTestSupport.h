// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the settings windows' suites: controls by id, user steps, records, layout checks.
#pragma once

#include <QByteArray>
#include <QComboBox>
#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <cstring>

namespace vlk::test {

// The control whose objectName is the id; null when there is none.
template <class T = QWidget>
T* Control(const QWidget* window, int id) {
    return window->findChild<T*>(QString::number(id));
}

// Picks the item as a click in the drop-down does: the selection changes and the list reports
// a user's choice.
void Choose(QComboBox* list, int index);
void Choose(const QWidget* window, int listId, const QString& item);

// A record's bytes, so that QCOMPARE shows where two records differ.
template <class T>
QByteArray Bytes(const T& record) {
    return QByteArray(reinterpret_cast<const char*>(&record), qsizetype(sizeof(T))).toHex(' ');
}

// A sub-record as table data, and back.
template <class T>
QByteArray Raw(const T& record) {
    return QByteArray(reinterpret_cast<const char*>(&record), qsizetype(sizeof(T)));
}
template <class T>
T FromRaw(const QByteArray& raw) {
    T record{};
    std::memcpy(&record, raw.constData(), qMin(size_t(raw.size()), sizeof(T)));
    return record;
}
// The record with one change made, as table data.
template <class T, class F>
QByteArray Changed(T record, F change) {
    change(record);
    return Raw(record);
}

// The items of the list, in order.
QStringList Items(const QWidget* window, int listId);

// Shows the window and waits until it is on screen and active.
bool Open(QDialog& dialog);

// What a control shows: "checked" or "unchecked" for buttons, the selected item or "none" for
// lists, the position of a slider, the text of a field; " (disabled)" is added for a disabled
// control. Controls are given by id; the answer lists "id: state" for each.
QStringList Shown(const QWidget* window, const QList<int>& ids);

// Does what a user does, step by step: "1102" clicks the control, "1124=疯狂" picks the item of
// a list, "1026=9" moves a slider to the position ("1026=home", "1026=end" with the keyboard).
void Apply(QWidget* window, const QStringList& steps);

// Ends the shown window without Save: "cancel" clicks Cancel, "esc" presses Esc, "close" uses
// the close box, "enter" presses Enter while the control focusId has the focus.
void CloseWithoutSave(QDialog& dialog, int cancelId, const QString& way, int focusId);

// What a user would find wrong in the window as laid out: captions or list items wider than
// their control, controls overlapping each other or leaving the window, controls sticking out
// of the group box they sit in. Empty when nothing is wrong.
QStringList LayoutFaults(const QWidget* window);

}  // namespace vlk::test
