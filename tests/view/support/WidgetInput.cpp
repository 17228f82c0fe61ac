/*
 * Shows widgets and feeds them pointer, wheel and key input. Strokes and clicks are built from
 * QTest's calls, while hovering and wheel turns are made here as events and handed to the
 * application. The waits for a shown or active window are bounded by kViewWaitMs and report a
 * timeout as false.
 */
#include "view/support/WidgetInput.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

#include "view/support/FixtureWork.h"

namespace vynoa::test {

bool ShowAtSize(QWidget* widget, QSize size) {
    widget->setFixedSize(size);
    widget->show();
    return QTest::qWaitForWindowExposed(widget, kViewWaitMs);
}

bool ShowActive(QWidget* window) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window, kViewWaitMs)) {
        return false;
    }
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, kViewWaitMs);
}

int PaintedPixels(QWidget* widget, const QColor& background) {
    const QImage image = widget->grab().toImage();
    const QRgb plain = background.rgb();
    int painted = 0;
    // A quarter of the pixels is sampled: a 100 by 40 image gives 1000 samples. The background's
    // value is opaque, so a transparent pixel counts as painted.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            painted += image.pixel(x, y) != plain ? 1 : 0;
        }
    }
    return painted;
}

void Hover(QWidget* widget, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                     QPointingDevice::primaryPointingDevice());
    QSpontaneKeyEvent::setSpontaneous(&move);
    // The event goes through notify because sendEvent would clear the spontaneous mark set above.
    qApp->notify(widget, &move);
}

void Drag(QWidget* widget, QPoint from, QPoint to, int steps, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers) {
    QTest::mousePress(widget, button, modifiers, from);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Each point is reckoned from the start, so rounding does not add up and the last move
        // lands on `to`. From x 0 to 10 in 4 steps the moves go to 3, 5, 8 and 10.
        QTest::mouseMove(widget, from + (to - from) * i / steps);
    }
    QTest::mouseRelease(widget, button, modifiers, to);
}

void DragThrough(QWidget* widget, const QList<QPoint>& points) {
    if (points.isEmpty()) {
        return;
    }
    QTest::mousePress(widget, Qt::LeftButton, {}, points.first());
    // The first point is taken by the press, so a single point makes a press and release with no
    // move.
    for (qsizetype i = 1; i < points.size(); ++i) {
        QTest::mouseMove(widget, points[i]);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, {}, points.last());
}

void DoubleClick(QWidget* widget, QPoint pos, Qt::MouseButton button) {
    QTest::mouseClick(widget, button, Qt::NoModifier, pos);
    QTest::mouseDClick(widget, button, Qt::NoModifier, pos);
    QTest::mouseRelease(widget, button, Qt::NoModifier, pos);
}

bool Wheel(QWidget* widget, QPoint pos, QPoint angle, Qt::KeyboardModifiers modifiers) {
    QWheelEvent wheel(pos, widget->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(widget, &wheel);
    return wheel.isAccepted();
}

void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // The line feed is tested first, as it is also below 0x100 and would otherwise go out as a
        // plain Latin-1 character.
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(widget, Qt::Key_Return);
        } else if (c.unicode() < 0x100) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            // No Latin-1 key stands for such a character, so the event's text carries it: "é"
            // (0xE9) takes the branch above, "中" (0x4E2D) this one.
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

}  // namespace vynoa::test
