/*
 * Keeps one position between −1 and +1 and draws it as a knob. A press stores the starting value
 * and x, moves compute from that start, and release sends the committing report; a typed number
 * goes through the same Report in a single step. Labels and reports carry ten times the stored
 * value, so the conversion happens where values enter or leave.
 */
#include "view/common/PanSetWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "view/common/DecibelScale.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/WidgetValueIndicator.h"

namespace vynoa {

namespace {

constexpr int kSide = 22;
constexpr double kIndicatorOffset = 25.0;
// Pixels of horizontal travel for the whole range, −1 to +1.
constexpr double kTravel = 200.0;
// The typed value: the position times 10, L 10 to R 10, one decimal.
constexpr double kTypedSpan = 10.0;
constexpr int kTypedDecimals = 1;

// "L 3.5", "R 10.0"; the centre reads "R 0.0".
QString PanText(double value) {
    return (value < 0 ? QStringLiteral("L ") : QStringLiteral("R ")) + QString::number(std::abs(value) * 10, 'f', 1);
}

}  // namespace

PanSetWidget::PanSetWidget(QWidget* parent)
    : QWidget(parent),
      parts(this, QRect(-2, 2, 26, 18), NumberRule::Range(-kTypedSpan, kTypedSpan, kTypedDecimals),
            [this](const QString& text) { CommitTyped(text); }) {
    setFixedSize(kSide, kSide);
    setAccessibleName(PanText(value));
}

PanSetWidget::~PanSetWidget() = default;

void PanSetWidget::SetValue(float pan) {
    // std::clamp would let a NaN through, so it is turned into the centre first.
    value = std::isnan(pan) ? 0.0 : std::clamp(static_cast<double>(pan), -1.0, 1.0);
    setAccessibleName(PanText(value));
    update();
}

void PanSetWidget::Report(bool isCommit) {
    parts.Indicator()->SetText(PanText(value));
    setAccessibleName(PanText(value));
    emit CommitValue(isCommit, value * 10, downValue * 10);
}

void PanSetWidget::PlaceIndicator(const QPointF& globalPos) {
    parts.Indicator()->MoveNear(globalPos, mapToGlobal(QPoint(0, 0)), kIndicatorOffset);
}

void PanSetWidget::EndDrag() {
    dragging = false;
    parts.HideIndicator();
}

void PanSetWidget::mousePressEvent(QMouseEvent* event) {
    emit Pressed();
    downValue = value;
    downX = event->position().x();
    PlaceIndicator(event->globalPosition());
    parts.Indicator()->show();
    dragging = true;
}

void PanSetWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) {
        return;
    }
    // Measured from the press, not from the last move, so clamping loses nothing: 25 pixels right
    // of a press at 0 give 0.25, reported as 2.5.
    value = std::clamp(downValue + 2.0 * (event->position().x() - downX) / kTravel, -1.0, 1.0);
    update();
    PlaceIndicator(event->globalPosition());
    Report(false);
}

void PanSetWidget::mouseReleaseEvent(QMouseEvent*) {
    if (!dragging) {
        return;
    }
    Report(true);
    parts.HideIndicator();
    dragging = false;
}

void PanSetWidget::mouseDoubleClickEvent(QMouseEvent*) {
    // Qt sends the second click here instead of as a press, so no drag starts and the release
    // after it is ignored.
    parts.StartTyping(value * kTypedSpan);
}

void PanSetWidget::keyPressEvent(QKeyEvent* event) {
    if (!parts.TypeOnKey(*event, value * kTypedSpan)) {
        QWidget::keyPressEvent(event);
    }
}

void PanSetWidget::CommitTyped(const QString& text) {
    parts.HideEdit();
    // Worked out before Pressed but stored after it, so a SetValue made by a slot of Pressed
    // cannot replace the typed value.
    const auto typed = static_cast<float>(std::clamp(TypedNumber(text) / kTypedSpan, -1.0, 1.0));
    emit Pressed();
    value = typed;
    Report(true);
    update();
}

void PanSetWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x10, 0x12, 0x16));
    painter.drawEllipse(QRectF(2, 2, w - 4, h - 4));

    const QRectF ring(1, 1, w - 2, h - 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x53, 0x56, 0x59), 2));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock; 280 degrees
    // from 310 leave a gap at the bottom.
    painter.drawArc(ring, 310 * 16, 280 * 16);
    painter.setPen(QPen(QColor(0x9C, 0x9E, 0xA0), 2));
    // Runs clockwise from the top for positive values: 1 ends at 90 − 140 = −50, which is 310, the
    // ring's right end.
    painter.drawArc(ring, 90 * 16, -static_cast<int>(value * 140) * 16);

    painter.setPen(QPen(Qt::white, 2));
    // Here y grows downwards, so 270 points up and angles run clockwise; 1 gives 410, or 50, the
    // same lower-right end.
    const double angle = (value * 140 + 270) * M_PI / 180.0;
    const QPointF centre = ring.center();
    const double radius = (w - 2) / 2.0;
    painter.drawLine(centre, centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)));
    KeyboardFocusStyle::DrawFocusFrame(this, &painter);
}

}  // namespace vynoa
