#include "view/common/SidewaysScrollArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace vynoa {

namespace {

// The room of an arrow at each end of a cut row.
constexpr int kArrowWidth = 14;
// The chevron drawn in it.
constexpr double kChevronHalfHeight = 5.0;
constexpr double kChevronDepth = 4.0;
constexpr double kChevronPen = 1.6;
constexpr double kShownOpacity = 0.9;
constexpr double kGreyedOpacity = 0.25;
constexpr double kHoverOpacity = 0.12;
// Room left beside a control scrolled into sight.
constexpr int kShownMargin = 4;
// A press (and each repeat while held) scrolls by this share of the view.
constexpr int kStepShare = 4;
constexpr int kMinStep = 20;

// A chevron pointing to the start or the end of the row.
class EdgeArrow : public QAbstractButton {
public:
    EdgeArrow(bool end, QWidget* parent) : QAbstractButton(parent), end_(end) {
        setFocusPolicy(Qt::NoFocus);
        setAutoRepeat(true);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);  // drawn anew as the pointer comes and goes
        setAccessibleName(end ? QStringLiteral("向右滚动") : QStringLiteral("向左滚动"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (isEnabled() && underMouse()) {
            painter.setOpacity(kHoverOpacity);
            painter.fillRect(rect(), Qt::white);
        }
        painter.setOpacity(isEnabled() ? kShownOpacity : kGreyedOpacity);
        const QPointF centre = QRectF(rect()).center();
        const double tip = end_ ? kChevronDepth / 2 : -kChevronDepth / 2;
        QPainterPath chevron;
        chevron.moveTo(centre.x() - tip, centre.y() - kChevronHalfHeight);
        chevron.lineTo(centre.x() + tip, centre.y());
        chevron.lineTo(centre.x() - tip, centre.y() + kChevronHalfHeight);
        painter.setPen(QPen(Qt::white, kChevronPen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
    }

private:
    const bool end_;
};

// Whether `widget` is a control of its own: a button, or a widget that takes
// the focus itself (a field's own line edit hands it on to the field).
bool IsControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) ||
           (widget->focusPolicy() != Qt::NoFocus && !widget->focusProxy());
}

int ControlsIn(const QWidget* widget) {
    int count = IsControl(widget) ? 1 : 0;
    for (const QWidget* child : widget->findChildren<QWidget*>()) {
        count += child->isVisibleTo(widget) && IsControl(child) ? 1 : 0;
    }
    return count;
}

// The pieces of `widget` that show whole or not at all: a widget holding at
// most one control (a button, a field with its icon and box, a caption) is
// one; a widget holding more is split into its children.
void CollectPieces(QWidget* widget, QList<QWidget*>& pieces) {
    if (ControlsIn(widget) <= 1) {
        pieces << widget;
        return;
    }
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && child->isVisibleTo(widget)) {
            CollectPieces(child, pieces);
        }
    }
}

}  // namespace

SidewaysScrollArea::SidewaysScrollArea(QWidget* row, QWidget* parent)
    : QScrollArea(parent), start_arrow_(new EdgeArrow(false, this)), end_arrow_(new EdgeArrow(true, this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, row->sizePolicy().verticalPolicy());
    // See-through: the row paints what it painted where it was.
    setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    viewport()->setAutoFillBackground(false);
    setWidgetResizable(true);
    setWidget(row);
    row->setAutoFillBackground(false);
    // The row's needs change with what it shows.
    row->installEventFilter(this);

    QScrollBar* bar = horizontalScrollBar();
    const auto step = [this](int sign) {
        QScrollBar* scroll = horizontalScrollBar();
        scroll->setValue(scroll->value() + sign * std::max(kMinStep, viewport()->width() / kStepShare));
    };
    connect(start_arrow_, &QAbstractButton::clicked, this, [step] { step(-1); });
    connect(end_arrow_, &QAbstractButton::clicked, this, [step] { step(1); });
    connect(bar, &QAbstractSlider::valueChanged, this, &SidewaysScrollArea::UpdateArrows);
    connect(bar, &QAbstractSlider::rangeChanged, this, &SidewaysScrollArea::UpdateArrows);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && widget() && widget()->isAncestorOf(now)) {
            ShowFocused(now);
        }
    });
    UpdateArrows();
}

QSize SidewaysScrollArea::sizeHint() const {
    return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
}

QSize SidewaysScrollArea::minimumSizeHint() const {
    return QSize(0, widget() ? widget()->minimumSizeHint().height() : 0);
}

bool SidewaysScrollArea::IsCut() const {
    const QWidget* row = widget();
    return row && std::max(row->minimumWidth(), row->minimumSizeHint().width()) > width();
}

void SidewaysScrollArea::UpdateArrows() {
    const bool cut = IsCut();
    const int room = cut ? kArrowWidth : 0;
    if (viewportMargins() != QMargins(room, 0, room, 0)) {
        setViewportMargins(room, 0, room, 0);
    }
    start_arrow_->setGeometry(0, 0, kArrowWidth, height());
    end_arrow_->setGeometry(width() - kArrowWidth, 0, kArrowWidth, height());
    start_arrow_->setVisible(cut);
    end_arrow_->setVisible(cut);
    const QScrollBar* bar = horizontalScrollBar();
    start_arrow_->setEnabled(bar->value() > bar->minimum());
    end_arrow_->setEnabled(bar->value() < bar->maximum());
    UpdateShownPart();
}

void SidewaysScrollArea::UpdateShownPart() {
    QWidget* port = viewport();
    QWidget* row = widget();
    const int width = port->width();
    // What shows: from past the last piece cut at the start to before the
    // first piece cut at the end.
    int left = 0;
    int right = width - 1;
    if (row && IsCut()) {
        QList<QWidget*> pieces;
        for (QObject* object : row->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && !child->isWindow() && child->isVisibleTo(row)) {
                CollectPieces(child, pieces);
            }
        }
        for (const QWidget* piece : std::as_const(pieces)) {
            const int start = piece->mapTo(port, QPoint(0, 0)).x();
            const int end = start + piece->width() - 1;
            if (start < 0 && end >= 0) {
                left = std::max(left, end + 1);
            }
            if (start < width && end > width - 1) {
                right = std::min(right, start - 1);
            }
        }
    }
    // A piece wider than the whole view shows cut rather than not at all.
    const bool cuts = (left > 0 || right < width - 1) && left <= right;
    const QRegion shown = cuts ? QRegion(left, 0, right - left + 1, port->height()) : QRegion();
    if (port->mask() != shown) {
        if (cuts) {
            port->setMask(shown);
        } else {
            port->clearMask();
        }
    }
}

void SidewaysScrollArea::ShowFocused(QWidget* focus) {
    // The control whose focus this is: a field's own line edit stands for
    // the whole field.
    QWidget* control = focus;
    for (QWidget* outer = focus->parentWidget(); outer && outer != widget(); outer = outer->parentWidget()) {
        if (outer->focusProxy() == control) {
            control = outer;
        }
    }
    // The whole control: Qt's ensureWidgetVisible shows only a field's text
    // cursor.
    const QRect place(control->mapTo(widget(), QPoint(0, 0)), control->size());
    ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + kShownMargin, 0);
}

bool SidewaysScrollArea::focusNextPrevChild(bool next) {
    // The focus change shows the control (above); QScrollArea's own would
    // then show a field's text cursor with room beside it that a cut row
    // does not have, pushing the field's end out again.
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void SidewaysScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    UpdateArrows();
}

bool SidewaysScrollArea::eventFilter(QObject* watched, QEvent* event) {
    const bool handled = QScrollArea::eventFilter(watched, event);
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        UpdateArrows();
    }
    return handled;
}

void SidewaysScrollArea::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    if (steps == 0 || bar->maximum() == 0) {
        event->ignore();
        return;
    }
    // A notch (120) moves by the bar's step, three times over as a list does.
    bar->setValue(bar->value() - steps * bar->singleStep() * 3 / 120);
    event->accept();
}

}  // namespace vynoa
