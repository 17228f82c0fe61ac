/*
 * Turns pointer positions and typed numbers into one clamped decibel level and reports it by
 * signals. A press moves the level and starts a drag, moves report it as they go, and the release
 * commits what the last press or move left. Typed text goes through CommitTyped instead, with no
 * drag and no ValueChange. SetReverb changes the level without a signal, so an owner can write a
 * value back without causing another report.
 */
#include "view/common/ReverbSetWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "view/common/DecibelScale.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/WidgetValueIndicator.h"

namespace vynoa {

namespace {

constexpr double kIndicatorOffset = 20.0;

constexpr int kTypedDecimals = 1;

QString OneDecimal(double value) {
    return QString::number(value, 'f', kTypedDecimals);
}

}  // namespace

ReverbSetWidget::ReverbSetWidget(QWidget* parent)
    : QWidget(parent),
      parts(this, QRect(0, 0, 40, 12), NumberRule::Range(kMinDb, kMaxDb, kTypedDecimals),
            [this](const QString& text) { CommitTyped(text); }) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(name);
}

ReverbSetWidget::~ReverbSetWidget() = default;

void ReverbSetWidget::SetReverb(const QString& name, float level) {
    this->name = name;
    this->level = ClampDb(level);
    setAccessibleName(name);
    update();
}

void ReverbSetWidget::SetActive(bool on) {
    active = on;
    update();
}

float ReverbSetWidget::FromPos(int x) const {
    return ClampDb(PosToDb(x, width(), 0.0));
}

void ReverbSetWidget::ShowIndicator(const QPointF& globalPos, const QString& text) {
    WidgetValueIndicator* indicator = parts.Indicator();
    indicator->SetText(text);
    indicator->MoveNear(globalPos, mapToGlobal(QPoint(0, 0)), kIndicatorOffset);
    indicator->show();
}

void ReverbSetWidget::EndDrag() {
    dragging = false;
    parts.HideIndicator();
}

void ReverbSetWidget::mousePressEvent(QMouseEvent* event) {
    if (!active) {
        return;
    }
    // Comes before dragging is set: an owner that answers it with EndDrag would otherwise cancel
    // the new drag.
    emit Pressed();
    dragging = true;
    level = FromPos(static_cast<int>(event->position().x()));
    ShowIndicator(event->globalPosition(), OneDecimal(level));
    update();
}

void ReverbSetWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!active || !dragging) {
        return;
    }
    const int x = static_cast<int>(event->position().x());
    level = FromPos(x);
    // Below x = 2, which includes positions left of the bar, the label reads -∞ while the level
    // reported stays the clamped number.
    ShowIndicator(event->globalPosition(), x < 2 ? QStringLiteral("-∞") : OneDecimal(level));
    update();
    emit ValueChange(level);
}

void ReverbSetWidget::mouseReleaseEvent(QMouseEvent*) {
    if (!active || !dragging) {
        return;
    }
    // Cleared before CommitValue, so its slots already see IsDragging as false.
    dragging = false;
    parts.HideIndicator();
    emit CommitValue(level);
}

// Qt delivers a press and a release first, so that click has already moved and committed the
// level. The release after the double-click finds no drag and commits nothing.
void ReverbSetWidget::mouseDoubleClickEvent(QMouseEvent*) {
    if (!active) {
        return;
    }
    parts.StartTyping(level);
}

void ReverbSetWidget::keyPressEvent(QKeyEvent* event) {
    if (!active || !parts.TypeOnKey(*event, level)) {
        QWidget::keyPressEvent(event);
    }
}

void ReverbSetWidget::CommitTyped(const QString& text) {
    parts.HideEdit();
    const float typed = ClampDb(TypedNumber(text));
    emit Pressed();
    // Set after Pressed, since a slot may call SetReverb there and put an older level back.
    level = typed;
    emit CommitValue(level);
    update();
}

void ReverbSetWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, QColor(0x10, 0x12, 0x16));
    if (active) {
        painter.fillRect(QRect(0, 0, DbToPos(level, width(), 0.0), height()), QColor(0xFF, 0x3A, 0x3A));
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(9);
    painter.setFont(font);
    painter.drawText(QRect(5, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    KeyboardFocusStyle::DrawFocusFrame(this, &painter);
}

}  // namespace vynoa
