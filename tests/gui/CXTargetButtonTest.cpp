// SPDX-License-Identifier: GPL-3.0-or-later
// The icon push button: icon and caption geometry, and the hover, focus, pressed and disabled
// looks as painted.
#include "support/CXTargetButton.h"

#include <QEnterEvent>
#include <QWidget>
#include <QtTest>

#include "GuiTestSupport.h"
#include "support/DialogUnits.h"

namespace vlk {

// Each slot builds its own widgets, so no look or state carries from one test to the next.
class CXTargetButtonTest : public QObject {
    Q_OBJECT

  private slots:
    void iconGeometry_data();
    void iconGeometry();
    void unknownIconDrawsNone();
    void hoverLook();
    void focusLook();
    void pressedLook();
    void disabledLook();

  private:
    // A window holding one 70 x 14 dialog-unit button with the Save icon, shown and active.
    struct Fixture {
        // The dialog font is set before DialogUnits reads window.font(), so the 70 x 14 units turn
        // into pixels in that font. QVERIFY inside the constructor returns from it early when the
        // window is never exposed.
        Fixture() : button(QStringLiteral("保存"), &window) {
            window.setFont(DialogUnits::DialogFont());
            const DialogUnits du(window.font());
            du.Place(&button, 1093, 10, 10, 70, 14);
            other.setParent(&window);
            other.setGeometry(0, 0, 5, 5);
            button.SetIcon(194, CXTargetButton::kIconLeft);
            window.resize(300, 100);
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Focus goes to the other button last, so the tested button starts unfocused.
            // hoverLook needs that, because a focused button would draw its brackets in the
            // tooltip colour.
            other.setFocus();
        }
        // A fresh grab on every call, so each read shows the button as it paints now, in widget
        // coordinates.
        QRgb At(int x, int y) { return test::PixelOf(button, x, y).rgb(); }
        // A synthetic enter event at (10, 5) inside the button makes hover independent of where
        // the real pointer is.
        void Enter() {
            QEnterEvent enter(QPointF(10, 5), QPointF(10, 5), QPointF(10, 5));
            QApplication::sendEvent(&button, &enter);
        }
        QWidget window;
        CXTargetButton button;
        QPushButton other;
    };
};

// The placements are 256 left, 512 right and 768 above, and any other value falls back to above.
// On 105 x 28 the left icon gets x = 3 (margin) and y = (28 - 16) / 2 = 6. At height 21 y rounds
// down to 2. At height 10 y is held at 0 rather than -3. Right gives x = 105 - 3 - 16 = 86. Above
// gives x = (105 - 16) / 2 = 44.
void CXTargetButtonTest::iconGeometry_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("placement");
    QTest::addColumn<QRect>("icon");
    // W x H, placement: icon at the margin beside the text, or centred above it.
    QTest::newRow("left, 105x28") << QSize(105, 28) << 256 << QRect(3, 6, 16, 16);
    QTest::newRow("left, odd height") << QSize(105, 21) << 256 << QRect(3, 2, 16, 16);
    QTest::newRow("left, lower than icon") << QSize(60, 10) << 256 << QRect(3, 0, 16, 16);
    QTest::newRow("right") << QSize(105, 28) << 512 << QRect(86, 6, 16, 16);
    QTest::newRow("above") << QSize(105, 40) << 768 << QRect(44, 4, 16, 16);
    QTest::newRow("unknown placement is above") << QSize(105, 40) << 1 << QRect(44, 4, 16, 16);
}

void CXTargetButtonTest::iconGeometry() {
    QFETCH(QSize, size);
    QFETCH(int, placement);
    QFETCH(QRect, icon);
    CXTargetButton button(QStringLiteral("保存"));
    button.resize(size);
    QVERIFY(button.SetIcon(194, placement));
    QCOMPARE(button.IconRect(), icon);
    // The caption is centred in what the margins and the icon leave.
    const QRect text = button.TextRect();
    if (placement == 256) {
        QCOMPARE(text.left(), 3 + 2 + 16);
        QCOMPARE(text.right(), size.width() - 5 - 1);
    } else if (placement == 512) {
        QCOMPARE(text.left(), 5);
        QCOMPARE(text.right(), size.width() - 5 - 16 - 1);
    } else {
        QCOMPARE(text.top(), icon.bottom() + 1);
    }
}

void CXTargetButtonTest::unknownIconDrawsNone() {
    CXTargetButton button(QStringLiteral("x"));
    button.resize(80, 24);
    // Icon 194 is set first so the next check shows that a failed SetIcon drops the old icon
    // instead of keeping it. The text then starts at the plain 5-pixel margin.
    QVERIFY(button.SetIcon(194));
    QVERIFY(!button.SetIcon(9999));
    QVERIFY(button.IconRect().isEmpty());
    QCOMPARE(button.TextRect().left(), 5);
}

void CXTargetButtonTest::hoverLook() {
    Fixture f;
    const QPalette& pal = f.button.palette();
    const int w = f.button.width(), h = f.button.height();
    const QRgb face = pal.color(QPalette::Button).rgb(), light = pal.color(QPalette::Light).rgb();
    const QRgb ink = pal.color(QPalette::ButtonText).rgb();
    QCOMPARE(f.At(w / 2, 2), face);
    QCOMPARE(f.At(3, 3), face);

    // After entering, the face fill turns Light and the brackets turn caption-coloured.
    f.Enter();
    QVERIFY(f.button.IsHover());
    QCOMPARE(f.At(w / 2, 2), light);
    // Corner brackets: 4-pixel arms along the top and bottom, 3 down the sides, 3 pixels in;
    // the far corners sit one more pixel in.
    struct Pixel {
        int x, y;
        bool ink;
    };
    // The far corners sit at w - 5 and h - 5 rather than the mirrored w - 4 and h - 4. Along the
    // top, ink runs x = 3..7 and stops at 8. Down the side it runs y = 3..6. On the far side it
    // runs r - 4..r and b - 3..b.
    const int r = w - 5, b = h - 5;
    for (const Pixel& p : std::initializer_list<Pixel>{{3, 3, true},
                                                       {7, 3, true},
                                                       {8, 3, false},
                                                       {3, 6, true},
                                                       {3, 7, false},
                                                       {r, 3, true},
                                                       {r - 4, 3, true},
                                                       {r - 5, 3, false},
                                                       {r, 6, true},
                                                       {r + 1, 3, false},
                                                       {3, b, true},
                                                       {7, b, true},
                                                       {3, b - 3, true},
                                                       {3, b - 4, false},
                                                       {r, b, true},
                                                       {r - 4, b, true},
                                                       {r, b - 3, true},
                                                       {r, b + 1, false}}) {
        // Only ink versus not ink is compared, so a non-bracket pixel may be any colour other than
        // ButtonText.
        QCOMPARE(f.At(p.x, p.y) == ink, p.ink);
    }

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&f.button, &leave);
    QVERIFY(!f.button.IsHover());
    QCOMPARE(f.At(w / 2, 2), face);
    QCOMPARE(f.At(3, 3), face);
}

void CXTargetButtonTest::focusLook() {
    Fixture f;
    f.button.setFocus();
    // QTRY_VERIFY polls because the focus change is only seen after the window's events are
    // processed.
    QTRY_VERIFY(f.button.hasFocus());
    const QPalette& pal = f.button.palette();
    // Focused and not under the mouse: the brackets in the tooltip colour.
    QCOMPARE(f.At(3, 3), pal.color(QPalette::ToolTipBase).rgb());
    // The bracket is a line at (3, 3), so (4, 4) just inside it is not caption ink.
    QCOMPARE(f.At(4, 4) == pal.color(QPalette::ButtonText).rgb(), false);
    // Under the mouse too: the hover brackets alone, in the caption colour.
    f.Enter();
    // The hover brackets replace the focus brackets rather than being drawn over them.
    QCOMPARE(f.At(3, 3), pal.color(QPalette::ButtonText).rgb());
    QCOMPARE(f.At(5, 4) == pal.color(QPalette::ButtonText).rgb(), false);
}

void CXTargetButtonTest::pressedLook() {
    Fixture f;
    const QPalette& pal = f.button.palette();
    const QRect icon = f.button.IconRect();
    // The icon centre is sampled before pressing. The same colour one pixel right and down
    // afterwards shows the icon shifted by (1, 1).
    const QRgb iconUp = f.At(icon.center().x(), icon.center().y());
    f.button.setDown(true);
    // Highlight fill inside a sunken edge, and the icon moved one pixel right and down.
    QCOMPARE(f.At(f.button.width() / 2, 2), pal.color(QPalette::Light).rgb());
    QCOMPARE(f.At(0, 0), pal.color(QPalette::Dark).rgb());
    QCOMPARE(f.At(f.button.width() - 1, f.button.height() - 1), pal.color(QPalette::Light).rgb());
    QCOMPARE(f.At(icon.center().x() + 1, icon.center().y() + 1), iconUp);
}

void CXTargetButtonTest::disabledLook() {
    Fixture f;
    const QRect icon = f.button.IconRect();
    // Four pixels left of the icon centre lies on the disc. Saturation is on QColor's 0–255 scale,
    // so above 100 counts as coloured and below 60 as greyed.
    const QColor iconEnabled = test::PixelOf(f.button, icon.center().x() - 4, icon.center().y());
    f.button.setEnabled(false);
    const QColor iconDisabled = test::PixelOf(f.button, icon.center().x() - 4, icon.center().y());
    // The green disc loses its colour.
    QVERIFY(iconEnabled.saturation() > 100);
    QVERIFY(iconDisabled.saturation() < 60);
}

}  // namespace vlk

// QTEST_MAIN makes the application and runs every private slot in turn; iconGeometry runs once for
// each data row.
QTEST_MAIN(vlk::CXTargetButtonTest)
#include "CXTargetButtonTest.moc"
