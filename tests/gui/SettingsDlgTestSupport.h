// Helpers of the settings windows' suites: finding controls by id, choosing list items as a
// user does, comparing records byte for byte, and checking a window's layout.
#pragma once

#include <QComboBox>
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

template <class T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// What a user would find wrong in the window as laid out: captions or list items wider than
// their control, controls overlapping each other or leaving the window, controls sticking out
// of the group box they sit in. Empty when nothing is wrong.
QStringList LayoutFaults(const QWidget* window);

}  // namespace vlk::test
