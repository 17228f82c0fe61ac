/*
 * Judges keyboard focus by the pixels a widget paints, and gives a button focus with mouse events
 * that stop short of a click.
 */
#include "view/support/FocusFrame.h"

#include <QColor>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include "view/common/StyleConstants.h"

namespace vynoa::test {

QImage Look(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool ShowsFocusFrame(QWidget* widget) {
    const QImage look = Look(widget);
    // A smaller image has no pixel between opposite edges.
    if (look.width() < 3 || look.height() < 3) {
        return false;
    }
    const int right = look.width() - 1;
    const int bottom = look.height() - 1;
    // For 100 by 40 pixels these are (0,19), (99,19), (49,0) and (49,39).
    for (const QPoint edge : {QPoint(0, bottom / 2), QPoint(right, bottom / 2), QPoint(right / 2, 0),
                              QPoint(right / 2, bottom)}) {
        if (look.pixelColor(edge) != kKeyboardFocusColour) {
            return false;
        }
    }
    return true;
}

bool FocusByPress(QWidget* button) {
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    // Releasing outside the button keeps the press from becoming a click.
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(-1, -1));
    return button->hasFocus();
}

}  // namespace vynoa::test
