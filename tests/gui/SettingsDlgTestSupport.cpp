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

namespace vlk::test {

void Choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
}

void Choose(const QWidget* window, int listId, const QString& item) {
    auto* list = Control<QComboBox>(window, listId);
    Choose(list, list->findText(item));
}

namespace {

// Where the style lets a group box's controls go, in the coordinates of its parent.
QRect GroupContents(const QGroupBox* g) {
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.text = g->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = g->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect contents =
        g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, g);
    return contents.translated(g->pos());
}

QString Name(const QWidget* w) {
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) text = g->title();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

}  // namespace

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
        if (!client.contains(w->geometry()))
            faults << QStringLiteral("%1 leaves the window").arg(Name(w));
    }

    for (const QWidget* w : controls) {
        const QRect r = w->geometry();
        // Single-line editors and sliders stretch; everything else must show its whole caption
        // or its longest item.
        const bool fixedContent =
            !qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QSlider*>(w);
        if (fixedContent && w->sizeHint().width() > r.width())
            faults << QStringLiteral("%1 is %2 px wide, needs %3")
                          .arg(Name(w))
                          .arg(r.width())
                          .arg(w->sizeHint().width());
        if (r.height() < metrics.height())
            faults << QStringLiteral("%1 is lower than a line of text").arg(Name(w));
        for (const QWidget* other : controls) {
            if (other != w && other->geometry().intersects(r) && w < other)
                faults << QStringLiteral("%1 overlaps %2").arg(Name(w), Name(other));
        }
    }

    for (const QGroupBox* g : groups) {
        const QRect frame = g->geometry();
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
            if (frame.contains(w->geometry().center()) && !inside.contains(w->geometry()))
                faults << QStringLiteral("%1 sticks out of %2").arg(Name(w), Name(g));
            else if (!frame.contains(w->geometry().center()) && frame.intersects(w->geometry()))
                faults << QStringLiteral("%1 crosses %2").arg(Name(w), Name(g));
        }
    }
    return faults;
}

}  // namespace vlk::test
