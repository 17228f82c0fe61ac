/*
 * Computes all areas of the bar as rectangles, then paints them and tests presses against the same
 * rectangles, so what is drawn and what can be hit agree. A resize lays out everything; a slider
 * change moves only the handle and the knob, which follow from value, range and page step. A press
 * records where it began, and the moves after it are measured from that record until the release
 * clears it. Handle drags set the slider's value here, while knob drags only emit a ratio and
 * leave the zoom to whoever listens.
 */
#include "view/common/timeline/PianoHorScrollbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

#include "view/common/timeline/PaintedSlider.h"

namespace vynoa {

namespace {

const QColor kPanel(36, 40, 44);
const QColor kMark(111, 114, 116);
const QColor kInnerGroove(16, 18, 22);
const QColor kHandle(83, 86, 89);

}  // namespace

PianoHorScrollbar::PianoHorScrollbar(QWidget* parent, Qt::Orientation orientation) : QAbstractSlider(parent) {
    painted_slider::SetUp(this, orientation);
    LayOut();
}

QSize PianoHorScrollbar::sizeHint() const {
    // At 16 high the zoom area is filled exactly: two buttons of 16, two gaps of 2 and the groove
    // of 86 make 122.
    return orientation() == Qt::Horizontal ? QSize(10, 16) : QSize(16, 50);
}

// ---- Layout ---------------------------------------------------------------------------

void PianoHorScrollbar::LayOut() {
    // Integer rectangles first (right() is the last pixel), as the areas
    // sit edge to edge.
    const int w = width();
    const int h = height();
    corner_radius_ = static_cast<float>(h) * 0.25f;
    // The areas are placed from the right edge inwards. At 400 x 16 the corner starts at 384, the
    // zoom area at 400 - 16 - 122 - 2 = 260, and the track takes what is left, 256 pixels from x
    // 2.
    const QRect corner(w - h, 0, h, h);
    const QRect zoom(w - h - zoom_width_ - gap_, 0, zoom_width_, h);
    const QRect left_button(zoom.x(), 0, h, h);
    const QRect right_button(zoom.right() - h + 1, 0, h, h);
    const QRect groove(left_button.right() + 1 + gap_, 0, zoom_groove_width_, h);
    const QRect inner = groove.adjusted(groove_inset_, groove_inset_, -groove_inset_, -groove_inset_);
    const QRect track(gap_, 0, w - 3 * gap_ - h - zoom_width_, h);
    corner_rect_ = corner;
    zoom_rect_ = zoom;
    left_button_rect_ = left_button;
    right_button_rect_ = right_button;
    zoom_groove_rect_ = groove;
    inner_groove_rect_ = inner;
    track_rect_ = track;
    left_arrow_rect_ = QRect(track.x() + arrow_inset_, track.top() + inset_, 5, 8);
    right_arrow_rect_ = QRect(track.right() - arrow_inset_ - inset_, track.top() + inset_, 5, 8);
    // Comes last because the handle is placed in the track, and the knob in the inner groove and
    // by the button's height.
    LayOutHandle();
}

void PianoHorScrollbar::LayOutHandle() {
    const QRectF& track = track_rect_;
    // Negative while the track is narrower than its two margins. The sums here are in 64 bits,
    // because travel times page step, or the span of a huge range, can exceed an int.
    const qint64 travel = static_cast<qint64>(track.width()) - 2 * track_margin_;
    handle_travel_ = static_cast<float>(travel);
    const qint64 span = static_cast<qint64>(maximum()) - minimum() + pageStep();
    // With an empty range the handle fills its travel.
    const qint64 paged = span > 0 ? travel * pageStep() / span : travel;
    const qint64 handle_height = std::max<qint64>(0, static_cast<qint64>(track.height()) - 2 * inset_);
    // A handle never gets shorter than it is high, so it can still be grabbed in a very long
    // range. With a travel of 224, a page of 100 and a range of 0 to 900, the length is 224 * 100
    // / 1000 = 22, well above the height of 8.
    const qint64 length = std::max(paged, handle_height);
    double position = track.x() + track_margin_;
    if (value() != minimum()) {
        position += PixelsPerValue() * (static_cast<double>(value()) - minimum());
    }
    handle_rect_ = QRectF(position, track.top() + inset_, static_cast<double>(length), static_cast<double>(handle_height));

    // The knob stands for the handle's share of the travel: a short handle
    // (zoomed in) puts it to the right.
    knob_position_ = travel > 0 ? std::clamp(1.0f - static_cast<float>(length) / static_cast<float>(travel), 0.0f, 1.0f)
                                : 0.0f;
    // At height 16 the radius is (16 - 2 * 3) / 2 = 5. The knob's centre runs over the inner
    // groove's full width, so at both ends half of the knob reaches past it.
    const int radius = std::max(0, static_cast<int>((left_button_rect_.height() - 2 * knob_inset_) * 0.5));
    knob_rect_ = QRectF(inner_groove_rect_.x() + inner_groove_rect_.width() * knob_position_ - radius,
                        left_button_rect_.top() + knob_inset_, 2 * radius, 2 * radius);
}

// The steps share the travel the handle leaves free: with 224 of travel, a handle of 22 and a
// range of 900, a step is 202 / 900, about 0.22 pixels. A handle longer than its travel gives 0,
// not a negative step.
double PianoHorScrollbar::PixelsPerValue() const {
    const double range = static_cast<double>(maximum()) - minimum();
    if (range <= 0.0) {
        return 0.0;
    }
    return std::max(0.0, (static_cast<double>(handle_travel_) - handle_rect_.width()) / range);
}

void PianoHorScrollbar::resizeEvent(QResizeEvent* event) {
    Q_UNUSED(event);
    LayOut();
    update();
}

// The handle is laid out before the base class asks for a repaint, so the paint finds the
// rectangles of the new value or range.
void PianoHorScrollbar::sliderChange(SliderChange change) {
    LayOutHandle();
    QAbstractSlider::sliderChange(change);
}

// ---- Input ----------------------------------------------------------------------------------

void PianoHorScrollbar::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    // Marks take the press without starting a drag, so it does not reach the parent widget.
    for (const QRectF& mark : {left_arrow_rect_, right_arrow_rect_, left_button_rect_, right_button_rect_}) {
        if (mark.contains(pos)) {
            pressed_ = true;
            button_pressed_ = true;
            pressed_rect_ = mark;
            event->accept();
            return;
        }
    }
    if (handle_rect_.contains(pos)) {
        pressed_ = true;
        handle_pressed_ = true;
        dragging_ = true;
        pressed_rect_ = handle_rect_;
        // Position and value at the press are kept, and each move computes its value from them, so
        // rounding does not add up over a long drag.
        press_x_ = pos.x();
        press_value_ = value();
        event->accept();
        return;
    }
    if (knob_rect_.contains(pos)) {
        pressed_ = true;
        knob_pressed_ = true;
        dragging_ = true;
        pressed_rect_ = knob_rect_;
        press_x_ = pos.x();
        press_value_ = value();
        // The length at the press is the base of the ratios sent later; the handle itself may
        // change length while the knob is being dragged.
        press_handle_length_ = handle_rect_.width();
        event->accept();
        return;
    }
    // A press on the bare track or in a gap is left to the parent widget.
    event->ignore();
}

void PianoHorScrollbar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        return;
    }
    event->accept();
    const double x = event->position().x();
    if (handle_pressed_) {
        const double pixels_per_value = PixelsPerValue();
        // DraggedValue divides by this and needs it above 0.
        if (pixels_per_value <= 0.0) {
            return;  // the handle fills its travel
        }
        const int new_value = painted_slider::DraggedValue(*this, press_value_, x - press_x_, pixels_per_value);
        // Emitted before the value is set, so a directly connected slot still reads the old
        // value(). It is also sent when the move ends on the same value.
        emit valueChangedByUser();
        setValue(new_value);
        return;
    }
    if (knob_pressed_) {
        const QRectF& groove = zoom_groove_rect_;
        if (groove.width() <= 0.0 || press_handle_length_ <= 0.0) {
            return;
        }
        double dx = x - press_x_;
        const double centre = knob_rect_.center().x();
        if (centre + dx < groove.left()) {
            dx = groove.left() - press_x_;
        } else if (centre + dx > groove.right()) {
            dx = groove.right() - press_x_;
        }
        // The way across the groove is scaled to the handle's travel. With a groove of 86, a
        // travel of 224 and a press length of 22, 8.6 pixels to the right give 22.4 + 22 = 44.4, a
        // ratio of about 2.02.
        const double new_length = dx / groove.width() * handle_travel_ + press_handle_length_;
        // No zoom is asked for once the handle would be no longer than it is high, which also
        // keeps the ratio above 0.
        if (new_length > handle_rect_.height()) {
            emit userAskChangeScale(new_length / press_handle_length_);
        }
    }
}

void PianoHorScrollbar::mouseReleaseEvent(QMouseEvent* event) {
    ClearPress();
    event->accept();
    update();
}

void PianoHorScrollbar::ClearPress() {
    pressed_ = false;
    handle_pressed_ = false;
    knob_pressed_ = false;
    button_pressed_ = false;
    dragging_ = false;
    pressed_rect_ = QRectF();
}

// ---- Painting -----------------------------------------------------------------------------------

void PianoHorScrollbar::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::white);
    painter.drawRect(rect());

    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanel);
    painter.drawRoundedRect(corner_rect_, corner_radius_, corner_radius_);

    // The buttons: "-" as a vertical stroke on the left one, "+" on the right.
    QPen mark_pen(kMark);
    mark_pen.setWidth(thin_pen_);
    painter.setPen(mark_pen);
    painter.setBrush(kPanel);
    const QRectF& lb = left_button_rect_;
    painter.drawRoundedRect(lb, corner_radius_, corner_radius_);
    painter.drawLine(QPointF(lb.center().x(), lb.top() + 4), QPointF(lb.center().x(), lb.bottom() - 4));
    mark_pen.setWidth(thick_pen_);
    painter.setPen(mark_pen);
    const QRectF& rb = right_button_rect_;
    painter.drawRoundedRect(rb, corner_radius_, corner_radius_);
    painter.drawLine(QPointF(rb.center().x(), rb.top() + 4), QPointF(rb.center().x(), rb.bottom() - 4));
    const double mid = rb.top() + rb.height() / 2;
    painter.drawLine(QPointF(rb.left() + 4, mid), QPointF(rb.right() - 3, mid));

    // Drops the buttons' pen, or the areas that follow would get its outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPanel);
    painter.drawRoundedRect(zoom_groove_rect_, corner_radius_, corner_radius_);
    painter.setBrush(kInnerGroove);
    const double inner_radius = inner_groove_rect_.height() / 2;
    painter.drawRoundedRect(inner_groove_rect_, inner_radius, inner_radius);
    painter.setBrush(kMark);
    painter.drawEllipse(knob_rect_);

    painter.setBrush(kPanel);
    painter.drawRoundedRect(track_rect_, corner_radius_, corner_radius_);
    painter.setBrush(kMark);
    const QRectF& la = left_arrow_rect_;
    const double la_mid = la.top() + la.height() / 2 + 1;
    painter.drawPolygon(QPolygonF({QPointF(la.left(), la_mid), QPointF(la.left() + arrow_width_, la.top()),
                                   QPointF(la.left() + arrow_width_, la.bottom())}));
    const QRectF& ra = right_arrow_rect_;
    const double ra_mid = ra.top() + ra.height() / 2 + 1;
    painter.drawPolygon(QPolygonF({QPointF(ra.left(), ra.top()), QPointF(ra.left(), ra.bottom()),
                                   QPointF(ra.right() + 1, ra_mid)}));

    // The handle is painted last, over the track's background.
    painter.setBrush(kHandle);
    const double handle_radius = handle_rect_.height() / 4 + 1;
    painter.drawRoundedRect(handle_rect_, handle_radius, handle_radius);
}

}  // namespace vynoa
