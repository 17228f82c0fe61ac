/*
 * Turns range, value and page step into a handle, and pointer input on that handle into scroll or
 * zoom requests. Hovering decides which part lies under the pointer; a left press freezes that
 * part with the value and handle length of the moment, and later moves are measured against them.
 * Dragging the body sets the value here, while dragging a grip merely emits a ratio, and the
 * handle changes once the owner has adjusted the range or page step. The release ends the gesture
 * and looks at the pointer afresh.
 */
#include "view/common/timeline/BaseScrollbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

#include "view/common/timeline/PaintedSlider.h"

namespace vynoa {

BaseScrollbar::BaseScrollbar(QWidget* parent, Qt::Orientation orientation) : QAbstractSlider(parent) {
    // A transparent track over the viewport: only the handle is painted.
    painted_slider::SetUp(this, orientation);
}

// BaseGraphicsWidget takes just the thickness of 8 from this hint and computes the length from its
// own size.
QSize BaseScrollbar::sizeHint() const {
    return orientation() == Qt::Horizontal ? QSize(10, 8) : QSize(8, 50);
}

void BaseScrollbar::SetScaleGripsEnabled(bool enabled) {
    scale_grips_enabled_ = enabled;
    update();
}

QColor BaseScrollbar::HandleColor() {
    return QColor(0x53, 0x56, 0x59);
}

int BaseScrollbar::Length() const {
    return orientation() == Qt::Horizontal ? width() : height();
}

int BaseScrollbar::Thickness() const {
    return orientation() == Qt::Horizontal ? height() : width();
}

int BaseScrollbar::AlongBar(QPoint pos) const {
    return orientation() == Qt::Horizontal ? pos.x() : pos.y();
}

// ---- Geometry ---------------------------------------------------------------------

double BaseScrollbar::HandleLength() const {
    const double length = std::max(0, Length());
    const double thickness = Thickness();
    // In double: maximum + pageStep may pass INT_MAX.
    const double span = static_cast<double>(maximum()) - minimum() + pageStep();
    if (length <= thickness || span <= 0.0) {
        return length;
    }
    // The handle is to the bar as the page is to the whole content: a bar of 400 pixels, range 0
    // to 1500 and page step 500 give 500 * 400 / 2000 = 100.
    return std::max(thickness, pageStep() * length / span);
}

double BaseScrollbar::PixelsPerValue() const {
    const double range = static_cast<double>(maximum()) - minimum();
    if (range <= 0.0) {
        return 0.0;
    }
    // The range is spread over the space the handle leaves free: in the same example (400 - 100) /
    // 1500 = 0.2, so the maximum puts the handle at 300 and its end at 400.
    return std::max(0.0, (std::max(0, Length()) - HandleLength()) / range);
}

int BaseScrollbar::HandlePos() const {
    if (value() == minimum()) {
        return 0;
    }
    return static_cast<int>(PixelsPerValue() * (static_cast<double>(value()) - minimum()));
}

QRect BaseScrollbar::HandleRect() const {
    const int length = static_cast<int>(HandleLength());
    if (orientation() == Qt::Horizontal) {
        return QRect(HandlePos(), 0, length, height());
    }
    return QRect(0, HandlePos(), width(), length);
}

bool BaseScrollbar::IsScaling() const {
    // Hovering over a grip sets hit_part_ too, so the part alone does not prove a drag.
    return dragging_ && (hit_part_ == kHitStartGrip || hit_part_ == kHitEndGrip);
}

int BaseScrollbar::HitPartAt(QPoint pos) const {
    const QRect handle = HandleRect();
    if (!handle.contains(pos)) {
        return kHitNone;
    }
    if (!scale_grips_enabled_) {
        return kHitBody;
    }
    const bool horizontal = orientation() == Qt::Horizontal;
    const int along = horizontal ? handle.width() : handle.height();
    const int across = horizontal ? handle.height() : handle.width();
    const int first = horizontal ? handle.left() : handle.top();
    const int last = horizontal ? handle.right() : handle.bottom();
    // With a thickness of 8 and a handle longer than 8, a grip is (4 + 8) / 2 = 6 pixels: on a
    // handle from 0 to 99 these are 0 to 5 and 94 to 99. On a very short handle the two zones
    // overlap and the start grip wins, being tested first.
    const int grip = ((along > 8 ? 4 : along / 2) + across) / 2;
    const int p = AlongBar(pos);
    if (p < first + grip) {
        return kHitStartGrip;
    }
    if (p > last - grip) {
        return kHitEndGrip;
    }
    return kHitBody;
}

// ---- Input -----------------------------------------------------------------------------

void BaseScrollbar::UpdateHover(QPoint pos) {
    // Not called while a drag is under way, so a gesture keeps the part it began with even when
    // the pointer slips off it.
    hit_part_ = HitPartAt(pos);
    if (hit_part_ == kHitStartGrip || hit_part_ == kHitEndGrip) {
        setCursor(orientation() == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

void BaseScrollbar::mousePressEvent(QMouseEvent* event) {
    // Presses on the bar never reach the view beneath it.
    event->accept();
    // Another press during a drag is swallowed here, so it cannot replace the starting state.
    if (event->button() != Qt::LeftButton || dragging_) {
        return;
    }
    // The pointer may not have moved over the bar before the press.
    UpdateHover(event->position().toPoint());
    if (hit_part_ == kHitNone) {
        return;
    }
    dragging_ = true;
    press_pos_ = event->position().toPoint();
    press_value_ = value();
    press_handle_length_ = HandleLength();
    // The grabbed end moves, so the opposite end is the one announced as fixed.
    if (hit_part_ == kHitStartGrip) {
        emit userAskChangeScaleBegin(AnchorEnd);
    } else if (hit_part_ == kHitEndGrip) {
        emit userAskChangeScaleBegin(AnchorStart);
    }
}

void BaseScrollbar::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !dragging_) {
        return;
    }
    // Must be read before dragging_ is cleared, since IsScaling depends on it; otherwise the end
    // signal would not be sent.
    const bool scaling = IsScaling();
    dragging_ = false;
    if (scaling) {
        emit userAskChangeScaleEnd();
    }
    UpdateHover(event->position().toPoint());
    update();
}

void BaseScrollbar::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!dragging_) {
        UpdateHover(event->position().toPoint());
        return;
    }
    // Measured from the press and not from the previous move, which is why both drag methods work
    // with the state saved there.
    const int delta = AlongBar(event->position().toPoint()) - AlongBar(press_pos_);
    if (hit_part_ == kHitBody) {
        DragBody(delta);
    } else {
        DragGrip(delta);
    }
    update();
}

void BaseScrollbar::DragBody(int delta) {
    const double pixels_per_value = PixelsPerValue();
    if (pixels_per_value <= 0.0) {
        return;  // the handle fills the bar
    }
    const int new_value = painted_slider::DraggedValue(*this, press_value_, delta, pixels_per_value);
    emit valueChangedByUser();
    setValue(new_value);
}

void BaseScrollbar::DragGrip(int delta) {
    const double start_length = press_handle_length_;
    if (start_length <= 0.0) {
        return;
    }
    // The handle may not become shorter than the bar is thick.
    const double new_length = hit_part_ == kHitEndGrip ? start_length + delta : start_length - delta;
    if (new_length > Thickness()) {
        emit userAskChangeScale(new_length / start_length);
    }
}

void BaseScrollbar::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    // A mostly vertical turn that also moves sideways is meant for the view.
    if (orientation() == Qt::Horizontal && angle.x() != 0 && std::abs(angle.x()) <= std::abs(angle.y())) {
        event->ignore();
        return;
    }
    // A slider takes a turn away from the user as an increase; a scrollbar
    // moves the other way. A sideways turn already counts the scrollbar's
    // way round, so only the vertical part is flipped.
    QWheelEvent flipped(event->position(), event->globalPosition(), event->pixelDelta(), QPoint(angle.x(), -angle.y()),
                        event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source(),
                        event->pointingDevice());
    // A new event counts as accepted; clearing that makes the final state tell whether the slider
    // used the turn.
    flipped.setAccepted(false);
    QAbstractSlider::wheelEvent(&flipped);
    event->setAccepted(flipped.isAccepted());
}

void BaseScrollbar::leaveEvent(QEvent* event) {
    // During a drag the grab keeps the gesture: its end must still be seen.
    if (!dragging_) {
        hit_part_ = kHitNone;
    }
    update();
    QAbstractSlider::leaveEvent(event);
}

// ---- Painting ----------------------------------------------------------------------------------

void BaseScrollbar::resizeEvent(QResizeEvent* event) {
    Q_UNUSED(event);
    update();
}

void BaseScrollbar::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRect handle = HandleRect();
    const int thickness = Thickness();
    const int radius = thickness / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(HandleColor());
    painter.drawRoundedRect(handle, radius, radius);
    if (!scale_grips_enabled_) {
        return;
    }
    // A faint outline and, on a long enough handle, two grip marks show that the ends can be
    // dragged.
    painter.setPen(Qt::white);
    painter.setOpacity(0.2);
    painter.setBrush(Qt::transparent);
    painter.drawRoundedRect(handle, radius, radius);
    const bool horizontal = orientation() == Qt::Horizontal;
    const int first = horizontal ? handle.left() : handle.top();
    const int last = horizontal ? handle.right() : handle.bottom();
    // Otherwise the marks would touch or cross. With a thickness of 8 the handle needs at least 18
    // pixels; one from 0 to 99 gets its marks at 8 and 91.
    if (last - first - thickness <= 8) {
        return;  // too short for visible grips
    }
    for (const int at : {first + radius + 4, last - radius - 4}) {
        if (horizontal) {
            painter.drawLine(at, 0, at, thickness);
        } else {
            painter.drawLine(0, at, thickness, at);
        }
    }
}

}  // namespace vynoa
