// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the settings windows' suites.
#include "SettingsDlgTestSupport.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>

#include "support/CGroupBox.h"

namespace vlk::test {

// setCurrentIndex emits currentIndexChanged but not activated, which Qt sends only for user
// choices. Emitting it by hand runs slots wired to a user's pick.
void Choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}

void Choose(const QWidget* window, int listId, const QString& item) {
    auto* list = Control<QComboBox>(window, listId);
    // An item not in the list gives findText -1. Index -1 clears the list's current item.
    Choose(list, list->findText(item));
}

QStringList Items(const QWidget* window, int listId) {
    const auto* list = Control<QComboBox>(window, listId);
    QStringList items;
    // A missing list gives an empty list.
    for (int i = 0; list && i < list->count(); ++i) items << list->itemText(i);
    return items;
}

// True only once the window is both exposed and active, so later key clicks reach it.
bool Open(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowExposed(&dialog) && QTest::qWaitForWindowActive(&dialog);
}

// One "id: state" string per id, in order. Buttons are tested before lists, so any checkable or
// push button reads checked or unchecked.
QStringList Shown(const QWidget* window, const QList<int>& ids) {
    QStringList shown;
    for (const int id : ids) {
        const QWidget* w = Control(window, id);
        QString state = QStringLiteral("missing");
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
            state = b->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
        } else if (auto* l = qobject_cast<const QComboBox*>(w)) {
            // "none" when no item is current.
            state = l->currentIndex() < 0 ? QStringLiteral("none") : l->currentText();
        } else if (auto* r = qobject_cast<const QSlider*>(w)) {
            state = QString::number(r->value());
        } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
            state = e->text();
        } else if (w) {
            // A control of another kind, such as a label, reads "shown". An id with no control
            // reads "missing".
            state = QStringLiteral("shown");
        }
        // Any control found and disabled gets the suffix, as in "1066: 128 (disabled)".
        if (w && !w->isEnabled()) state += QStringLiteral(" (disabled)");
        shown << QStringLiteral("%1: %2").arg(id).arg(state);
    }
    return shown;
}

void Apply(QWidget* window, const QStringList& steps) {
    for (const QString& step : steps) {
        // "1033=CD" gives id 1033 and value "CD". A bare "1100" gives an empty value, which only a
        // button step uses.
        const int id = step.section(QLatin1Char('='), 0, 0).toInt();
        const QString value = step.section(QLatin1Char('='), 1);
        QWidget* w = Control(window, id);
        if (auto* l = qobject_cast<QComboBox*>(w)) {
            // A missing item fails with the step's text.
            QVERIFY2(l->findText(value) >= 0, qPrintable(step));
            Choose(l, l->findText(value));
        } else if (auto* r = qobject_cast<QSlider*>(w)) {
            // "home" and "end" move it to the far left and right with the keyboard.
            if (value == QLatin1String("home") || value == QLatin1String("end")) {
                r->setFocus();
                QTest::keyClick(r, value == QLatin1String("home") ? Qt::Key_Home : Qt::Key_End);
            } else {
                // Other values set the slider directly, not through keys.
                r->setValue(value.toInt());
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // click() toggles a checkable button and emits clicked, as a mouse press would.
            b->click();
        } else {
            QFAIL(qPrintable(QStringLiteral("no control for step ") + step));
        }
    }
}

// An unknown way does nothing, so the caller's visibility check fails.
void CloseWithoutSave(QDialog& dialog, int cancelId, const QString& way, int focusId) {
    if (way == QLatin1String("cancel")) {
        QTest::mouseClick(Control(&dialog, cancelId), Qt::LeftButton);
    } else if (way == QLatin1String("esc")) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else if (way == QLatin1String("close")) {
        dialog.close();
    } else if (way == QLatin1String("enter")) {
        // Focus moves to the given control first, so Return goes to it rather than the default
        // button.
        QWidget* focus = Control(&dialog, focusId);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
    }
}

namespace {

// Where a group box's controls may go, in the coordinates of its parent: below the caption and
// inside the frame lines.
QRect GroupContents(const QGroupBox* g) {
    // CGroupBox gets fixed margins: 2 px left, a font line height on top, 3 px right and bottom.
    if (qobject_cast<const CGroupBox*>(g))
        return g->geometry().adjusted(2, g->fontMetrics().height(), -3, -3);
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.text = g->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = g->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // subControlRect gives widget-local coordinates, so the result is moved by the box's position
    // into parent coordinates.
    const QRect contents =
        g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, g);
    return contents.translated(g->pos());
}

// Class name, object name and caption, used in fault messages.
QString Name(const QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

}  // namespace

// Only direct, visible, non-window children of the window are checked. Group boxes and other
// controls are kept in separate lists.
QStringList LayoutFaults(const QWidget* window) {
    QStringList faults;
    const QRect client = window->rect();
    const QFontMetrics metrics(window->font());
    QList<const QWidget*> controls;
    QList<const QGroupBox*> groups;
    for (const QObject* child : window->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (!w || w->isWindow() || w->isHidden()) continue;
        if (auto* g = qobject_cast<const QGroupBox*>(w)) {
            groups.append(g);
        } else {
            controls.append(w);
        }
        // Every child, group box or not, must lie inside the client rectangle.
        if (!client.contains(w->geometry()))
            faults << QStringLiteral("%1 leaves the window").arg(Name(w));
    }

    for (const QWidget* w : controls) {
        const QRect r = w->geometry();
        // Single-line editors and sliders stretch; everything else must show its whole caption
        // or its longest item.
        const bool fixedContent =
            !qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QSlider*>(w);
        // A control narrower than its size hint cannot show its whole caption or its longest item.
        if (fixedContent && w->sizeHint().width() > r.width())
            faults << QStringLiteral("%1 is %2 px wide, needs %3")
                          .arg(Name(w))
                          .arg(r.width())
                          .arg(w->sizeHint().width());
        if (r.height() < metrics.height())
            faults << QStringLiteral("%1 is lower than a line of text").arg(Name(w));
        for (const QWidget* other : controls) {
            // Comparing the pointers reports each overlapping pair once instead of twice.
            if (other != w && other->geometry().intersects(r) && w < other)
                faults << QStringLiteral("%1 overlaps %2").arg(Name(w), Name(other));
        }
    }

    for (const QGroupBox* g : groups) {
        const QRect frame = g->geometry();
        // The title needs its own width plus two average characters to fit in the frame.
        if (metrics.horizontalAdvance(g->title()) + 2 * metrics.averageCharWidth() > frame.width())
            faults << QStringLiteral("%1 title does not fit").arg(Name(g));
        for (const QGroupBox* other : groups) {
            if (other != g && other->geometry().intersects(frame) && g < other)
                faults << QStringLiteral("%1 overlaps %2").arg(Name(g), Name(other));
        }
        // A control whose centre lies in the group box sits in it: below the title, inside the
        // frame lines.
        const QRect inside = GroupContents(g);
        for (const QWidget* w : controls) {
            // A control centred in the frame must lie inside its contents. A control centred
            // outside must not touch the frame at all.
            if (frame.contains(w->geometry().center()) && !inside.contains(w->geometry()))
                faults << QStringLiteral("%1 sticks out of %2").arg(Name(w), Name(g));
            else if (!frame.contains(w->geometry().center()) && frame.intersects(w->geometry()))
                faults << QStringLiteral("%1 crosses %2").arg(Name(w), Name(g));
        }
    }
    // Empty when nothing is wrong.
    return faults;
}

}  // namespace vlk::test
