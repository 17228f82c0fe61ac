/*
 * Keeps two sliders per axis: the hidden native bars hold the view's range and steps, while the
 * own bars drawn over the viewport take the user's input. A native change runs SyncScrollBars,
 * which copies it to the own bars and lays them out; a change of an own bar goes straight to the
 * native setValue, which scrolls the view. A mouse press records the state that panning and edge
 * scrolling measure against, and the release clears it. Edge scrolling runs on a timer that moves
 * an own bar, so it takes the same route.
 */
#include "view/common/timeline/BaseGraphicsWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "view/common/AccessibleChildren.h"
#include "view/common/timeline/BaseScrollbar.h"

namespace vynoa {

namespace {

// A null bar, or a slider that is not a BaseScrollbar, fails the cast and counts as not scaling.
bool IsScaling(QAbstractSlider* bar) {
    const auto* own = qobject_cast<BaseScrollbar*>(bar);
    return own && own->IsScaling();
}

void CopySlider(const QAbstractSlider* from, QAbstractSlider* to) {
    if (!to) {
        return;
    }
    // The range goes first because setValue clamps to it: with an old range of 0 to 100, a value
    // of 300 would end up as 100.
    to->setRange(from->minimum(), from->maximum());
    to->setValue(from->value());
    to->setPageStep(from->pageStep());
    to->setSingleStep(from->singleStep());
}

}  // namespace

BaseGraphicsWidget::BaseGraphicsWidget(QWidget* parent) : QGraphicsView(parent), auto_scroll_timer(new QTimer(this)) {
    setStyleSheet(QStringLiteral("background-color:#1A1E27;border:none;"));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    setCacheMode(QGraphicsView::CacheBackground);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The ruler, the playhead overlay and the own bars sit beside the
    // viewport: screen readers reach them through the view.
    AccessibleChildren::ShowChildWidgets(this);

    // While this constructor runs, ScrollBarBottomMargin resolves to the version here, so an
    // override counts only from a later layout.
    SetVerScrollBar(new BaseScrollbar(this, Qt::Vertical));
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { SyncScrollBars(); });
    connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, this, [this] { SyncScrollBars(); });
    // The native horizontal bar is mirrored into whichever own bar is
    // installed (none yet: SyncScrollBars skips it).
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { SyncScrollBars(); });
    connect(horizontalScrollBar(), &QAbstractSlider::rangeChanged, this, [this] { SyncScrollBars(); });

    auto_scroll_timer->setInterval(kAutoScrollIntervalMs);
    connect(auto_scroll_timer, &QTimer::timeout, this, [this] { AutoScrollStep(); });
}

BaseGraphicsWidget::~BaseGraphicsWidget() {
    // Children go after this destructor; a scene that detaches itself then
    // changes the native ranges, which must no longer reach the own bars.
    horizontalScrollBar()->disconnect(this);
    verticalScrollBar()->disconnect(this);
}

int BaseGraphicsWidget::ScrollBarBottomMargin() {
    return 0;
}

void BaseGraphicsWidget::SetHorScrollBar(QAbstractSlider* bar) {
    if (hor_scrollbar) {
        // Drops the link from the old bar to the native one, or both own bars would drive it. The
        // old bar is neither hidden nor deleted.
        disconnect(hor_scrollbar, nullptr, horizontalScrollBar(), nullptr);
    }
    hor_scrollbar = bar;
    if (!bar) {
        return;
    }
    // The native bar answers by syncing the same value back; setValue ignores a value it already
    // holds, which ends the loop.
    connect(bar, &QAbstractSlider::valueChanged, horizontalScrollBar(), &QAbstractSlider::setValue);
    SyncScrollBars();
}

void BaseGraphicsWidget::SetVerScrollBar(BaseScrollbar* bar) {
    if (ver_scrollbar) {
        disconnect(ver_scrollbar, nullptr, verticalScrollBar(), nullptr);
    }
    // Nothing is copied here, unlike in SetHorScrollBar: the new bar shows its own range until the
    // next SyncScrollBars.
    ver_scrollbar = bar;
    if (bar) {
        connect(bar, &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    }
}

void BaseGraphicsWidget::SyncScrollBars() {
    // The view caches its background, so the cached picture is dropped before the view is painted
    // at the new position.
    resetCachedContent();
    CopySlider(horizontalScrollBar(), hor_scrollbar);
    CopySlider(verticalScrollBar(), ver_scrollbar);
    UpdateScrollBarGeometry();
}

void BaseGraphicsWidget::UpdateScrollBarGeometry() {
    const QMargins m = viewportMargins();
    const int w = width();
    const int h = height();
    const int bottom_margin = ScrollBarBottomMargin();
    const QTransform& t = transform();
    // A scale below 1 counts as 1, so shrinking the view by its transform alone does not hide a
    // bar.
    const double sx = t.m11() > 1.0 ? t.m11() : 1.0;
    const double sy = t.m22() > 1.0 ? t.m22() : 1.0;
    const QRectF scene_rect = sceneRect();

    // Visibility is frozen during a grip drag: the zoom it causes may make the scene fit, and
    // hiding the bar then would take it from under the pointer.
    if (hor_scrollbar && !IsScaling(hor_scrollbar)) {
        hor_scrollbar->setVisible(scene_rect.width() * sx > w - m.right() - m.left());
    }
    if (ver_scrollbar && !IsScaling(ver_scrollbar)) {
        ver_scrollbar->setVisible(scene_rect.height() * sy > h - m.bottom() - m.top());
    }
    // isHidden and not isVisible: the latter is also false while the view itself is not shown yet,
    // which would spoil a layout made before that.
    const bool ver_visible = ver_scrollbar && !ver_scrollbar->isHidden();
    const int hh = hor_scrollbar ? hor_scrollbar->sizeHint().height() : 0;
    if (hor_scrollbar) {
        const int vw = ver_visible ? ver_scrollbar->sizeHint().width() : 0;
        // In a view of 800 by 400 with no margins and bars 8 thick, this bar starts at (4, 388)
        // and is 784 wide, ending at x 788. The vertical bar starts at (788, 4) and is 384 high,
        // so the two meet at the corner without overlapping.
        hor_scrollbar->setGeometry(m.left() + 4, h - m.bottom() - hh - bottom_margin - 4,
                                   w - m.right() - vw - m.left() - 8, hh);
        hor_scrollbar->update();
    }
    if (ver_scrollbar) {
        const int hv = hor_scrollbar && !hor_scrollbar->isHidden() ? hh : 0;
        const int vw = ver_scrollbar->sizeHint().width();
        ver_scrollbar->setGeometry(w - m.right() - vw - 4, m.top() + 4, vw,
                                   h - m.bottom() - m.top() - hv - bottom_margin - 8);
        ver_scrollbar->update();
    }
}

void BaseGraphicsWidget::AutoScrollStep() {
    QAbstractSlider* bar = nullptr;
    int sign = 0;
    switch (auto_scroll_direction) {
        case kScrollLeft:
            bar = hor_scrollbar, sign = -1;
            break;
        case kScrollRight:
            bar = hor_scrollbar, sign = 1;
            break;
        case kScrollUp:
            bar = ver_scrollbar, sign = -1;
            break;
        case kScrollDown:
            bar = ver_scrollbar, sign = 1;
            break;
        default:
            return;
    }
    if (!bar) {
        return;
    }
    // Rounding up keeps slow scrolling alive: a single step of 20 at speed 0.02 gives 0.4, which
    // becomes 1 per tick. setValue stops at the ends of the range.
    const double delta = std::ceil(bar->singleStep() * auto_scroll_speed);
    bar->setValue(static_cast<int>(bar->value() + sign * delta));
}

void BaseGraphicsWidget::ForceResize() {
    QResizeEvent event(size(), size());
    // Called directly, so derived overrides have run by the time this returns; resizing to the
    // same size would send no event.
    resizeEvent(&event);
}

void BaseGraphicsWidget::mousePressEvent(QMouseEvent* event) {
    press_scene_pos = mapToScene(event->position().toPoint());
    press_view_pos = event->position();
    pressed = true;
    press_button = event->button();
    panning = event->button() == Qt::MiddleButton;
    // Panning works from these values and the whole distance since the press, so rounding does not
    // add up from move to move.
    press_hor_value = hor_scrollbar ? hor_scrollbar->value() : 0;
    press_ver_value = ver_scrollbar ? ver_scrollbar->value() : 0;
    QGraphicsView::mousePressEvent(event);
}

void BaseGraphicsWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (panning) {
        const QPointF d = pos - press_view_pos;
        // The distance is mapped as a rectangle, which needs positive sides; the signs return
        // below. At scale 1, dragging 30 right and 10 down from bar values 200 and 100 sets 170
        // and 90, so the content follows the pointer.
        const QRectF moved =
            mapToScene(QRect(0, 0, static_cast<int>(std::abs(d.x())), static_cast<int>(std::abs(d.y()))))
                .boundingRect();
        const double w = d.x() < 0 ? -moved.width() : moved.width();
        const double h = d.y() < 0 ? -moved.height() : moved.height();
        if (hor_scrollbar) {
            hor_scrollbar->setValue(static_cast<int>(press_hor_value - w));
        }
        if (ver_scrollbar) {
            ver_scrollbar->setValue(static_cast<int>(press_ver_value - h));
        }
        return;  // no rubber band, no item drag
    }
    // The distance is taken between scene points, so scrolling under a still pointer adds to it as
    // well.
    if (pressed && press_button == Qt::LeftButton &&
        (mapToScene(pos.toPoint()) - press_scene_pos).manhattanLength() > QApplication::startDragDistance()) {
        UpdateEdgeScroll(pos.toPoint());
    }
    QGraphicsView::mouseMoveEvent(event);
}

void BaseGraphicsWidget::UpdateEdgeScroll(QPoint pos) {
    const QRect area = viewport()->rect();
    const int x = pos.x();
    const int y = pos.y();
    int direction = kScrollNone;
    int beyond = 0;
    // The sides are tested before top and bottom, so a corner scrolls horizontally. In a viewport
    // 800 wide right() is 799: x 790 is in the band, x 789 is not.
    if (x < kEdgeBand) {
        direction = kScrollLeft;
        beyond = -x;
    } else if (area.right() - x < kEdgeBand) {
        direction = kScrollRight;
        beyond = x - area.right();
    } else if (y < kEdgeBand) {
        direction = kScrollUp;
        beyond = -y;
    } else if (area.bottom() - y < kEdgeBand) {
        direction = kScrollDown;
        beyond = y - area.bottom();
    }
    auto_scroll_direction = direction;
    if (direction == kScrollNone) {
        auto_scroll_timer->stop();
        return;
    }
    // Inside the band the speed stays as it was; outside it grows with distance: 60 pixels give
    // 0.2, and 3 pixels give 0.01, raised to the minimum of 0.02.
    if (beyond > 0) {
        auto_scroll_speed = std::max(beyond / kSpeedDistance, min_auto_scroll_speed);
    }
    // Starting a running timer would begin its interval anew, and quick mouse moves could then
    // hold off the tick.
    if (!auto_scroll_timer->isActive()) {
        auto_scroll_timer->start();
    }
}

void BaseGraphicsWidget::mouseReleaseEvent(QMouseEvent* event) {
    panning = false;
    pressed = false;
    press_button = 0;
    press_scene_pos = QPointF();
    press_view_pos = QPointF();
    press_hor_value = 0;
    press_ver_value = 0;
    auto_scroll_direction = kScrollNone;
    auto_scroll_timer->stop();
    // Without this the next drag would enter the edge band at the speed this one ended with.
    auto_scroll_speed = min_auto_scroll_speed;
    QGraphicsView::mouseReleaseEvent(event);
}

void BaseGraphicsWidget::wheelEvent(QWheelEvent* event) {
    if (!event->modifiers().testFlag(Qt::ShiftModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // The vertical wheel scrolls horizontally, a sixteenth as far.
    const QPoint angle = event->angleDelta();
    // The axes are swapped and the division truncates: a notch of 120 becomes 7 sideways. The
    // pixel delta passes through unchanged.
    QWheelEvent sideways(event->position(), event->globalPosition(),
                         event->hasPixelDelta() ? event->pixelDelta() : QPoint(), QPoint(angle.y() / 16, angle.x()),
                         event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source(),
                         event->pointingDevice());
    QGraphicsView::wheelEvent(&sideways);
    // The base class judged the copy, so its verdict is carried back to the event that Qt may pass
    // on to the parent.
    event->setAccepted(sideways.isAccepted());
}

void BaseGraphicsWidget::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    // A new viewport size changes the native page steps after their ranges,
    // and no signal tells of it: mirror them again (this also places the bars).
    SyncScrollBars();
}

}  // namespace vynoa
