#include "view/common/timeline/VNGraphicsWidget.h"

#include <QColor>
#include <QFocusEvent>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "models/audio/AudioControl.h"
#include "models/module/TopBarModuleService.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TimeLineWidget.h"
#include "view/common/timeline/TimeScaleWidget.h"
#include "view/common/timeline/VNGraphicsScene.h"
#include "view/common/BorrowedFocus.h"
#include "view/common/StyleConstants.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {

// How far to scroll (in viewport pixels, forward positive) to show the span
// from `start` to `end` of a viewport `size` long, `margin` clear of the edge
// it was past where the viewport has the room: not at all when it shows,
// else as little as it takes; a span longer than the viewport shows its
// start.
double ScrollToShow(double start, double end, double size, double margin) {
    const double room = std::min(margin, std::max(0.0, (size - (end - start)) / 2.0));
    if (end - start > size - 2.0 * room || start < room) {
        return start - room;
    }
    if (end > size - room) {
        return end - (size - room);
    }
    return 0.0;
}

// Scrolls `bar` by `pixels`, a part of a pixel as a whole one.
void ScrollBy(QScrollBar* bar, double pixels) {
    bar->setValue(bar->value() + static_cast<int>(pixels < 0 ? std::floor(pixels) : std::ceil(pixels)));
}

// The least zoom of a view `width` wide: the whole open song fills it
// (`width` without the scene's room beside the song).
double MinScaleX(int width, const ScaledXAxis& axis) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const int duration = std::max(1, work ? work->GetDuration() : 0);
    return std::max(1, width) / axis.unit_size() / duration;
}

}  // namespace

VNGraphicsWidget::VNGraphicsWidget(QWidget* parent)
    : BaseGraphicsWidget(parent), x_axis(new ScaledXAxis(this, this, ScaledXAxis::kUnitSize, 1.0)) {
    setDragMode(QGraphicsView::RubberBandDrag);

    connect(x_axis, &BaseScale::ScaleChanged, viewport(), qOverload<>(&QWidget::update));
    connect(x_axis, &BaseScale::OtherWidgetNativeEventChanged, this,
            [this](QNativeGestureEvent* event) { OnNativeGesture(event); });
    connect(x_axis, &BaseScale::OtherWidgetScrollChanged, this, [this](QWheelEvent* event) { wheelEvent(event); });
    connect(x_axis, &BaseScale::OtherWidgetScaleXChanged, this,
            [this](double angle, QPointF pos) { ScaleXByWheel(angle, pos); });
    connect(x_axis, &BaseScale::OtherWidgetScrollXChanged, this,
            [this](int tick, int x) { ScrollTickToViewX(tick, x); });
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        connect(bar, &QAbstractSlider::valueChanged, this, [this] {
            SyncScroll();
            KeepPlace();
        });
        connect(bar, &QAbstractSlider::rangeChanged, this, [this] { KeepPlace(); });
    }
    connect(x_axis, &BaseScale::ScaleChanged, this, [this] { KeepPlace(); });

    time_scale_widget = new TimeScaleWidget(x_axis, this);
    const QMargins margins = viewportMargins();
    setViewportMargins(margins.left(), time_scale_widget->height(), margins.right(), margins.bottom());
    time_line_widget = new TimeLineWidget(x_axis, this);
    // A zoom from anywhere (a scrollbar grip, a side widget) moves the
    // ruler's marks and the playhead as well as the scene.
    connect(x_axis, &BaseScale::ScaleChanged, time_scale_widget, qOverload<>(&QWidget::update));
    connect(x_axis, &BaseScale::ScaleChanged, time_line_widget, qOverload<>(&QWidget::update));

    AudioControl* control = AudioControl::GetInstance();
    connect(control, &AudioControl::PosChanged, this, [this] { OnPlayPosChanged(); });
    connect(control, &AudioControl::StateChanged, this, [this] { ForceResize(); });
    // A position typed into the top bar's seek fields is shown.
    connect(TopBarModuleService::GetInstance(), &TopBarModuleService::SnPlayPositionTyped, this,
            &VNGraphicsWidget::ShowPlayhead);

    follow_resume_timer = new QTimer(this);
    connect(follow_resume_timer, &QTimer::timeout, this, [this] {
        if (AudioControl::GetInstance()->is_play()) {
            follow_playhead = true;
        }
    });
    connect(control, &AudioControl::PlayStateChanged, this, [this](bool playing) {
        if (playing) {
            follow_playhead = true;
        }
    });
}

QWidget* VNGraphicsWidget::GetTimeScaleWidget() const {
    return time_scale_widget;
}

void VNGraphicsWidget::SyncScroll() {
    // The ruler too: its marks move with the scene.
    if (time_scale_widget) {  // null while the constructor runs
        time_scale_widget->update();
    }
    if (time_line_widget) {
        time_line_widget->update();
    }
}

void VNGraphicsWidget::OnPlayPosChanged() {
    if (time_line_widget) {
        time_line_widget->update();
    }
    FollowPlayhead();
}

void VNGraphicsWidget::FollowPlayhead() {
    AudioControl* control = AudioControl::GetInstance();
    if (!follow_playhead || !control->is_play()) {
        return;
    }
    const int px = mapFromScene(QPointF(x_axis->TimeToSceneX(control->play_pos()), 0.0)).x();
    if (px < 0 || px > viewport()->rect().right()) {
        ScrollTickToViewX(control->play_pos_tick(), 0);
    }
}

void VNGraphicsWidget::OnUserWheel() {
    follow_playhead = false;
    if (AudioControl::GetInstance()->is_play()) {
        follow_resume_timer->stop();
        follow_resume_timer->setSingleShot(true);
        follow_resume_timer->start(kFollowResumeMs);
    }
}

int VNGraphicsWidget::SongWidthAtLeastZoom() const {
    const auto* timeline = qobject_cast<const VNGraphicsScene*>(scene());
    const int room = timeline ? timeline->left_margin() + timeline->right_margin() : 0;
    return viewport()->width() - room;
}

bool VNGraphicsWidget::SetScaleX(double factor) {
    const double min = MinScaleX(SongWidthAtLeastZoom(), *x_axis);
    if (!std::isfinite(factor)) {
        x_axis->set_scale_factor(std::min(std::max(x_axis->scale_factor(), min), kMaxScaleX));
        return false;
    }
    const double g = std::max(factor, min);
    x_axis->set_scale_factor(std::min(g, kMaxScaleX));
    return min <= factor && g <= kMaxScaleX;
}

bool VNGraphicsWidget::ScaleXByWheel(double angle, QPointF pos) {
    const double factor = x_axis->scale_factor() * (angle / 120.0 * 0.2 + 1.0);
    const int tick = x_axis->ViewXToTick(std::round(pos.x()));
    SetScaleX(factor);
    ScrollTickToViewX(tick, static_cast<int>(pos.x()));
    SyncScroll();
    return true;
}

void VNGraphicsWidget::ScrollTickToViewX(int tick, int view_x) {
    const double off = mapToScene(QPoint(view_x, 0)).x() - x_axis->TickToSceneX(tick);
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(static_cast<int>(bar->value() - std::trunc(off)));
}

bool VNGraphicsWidget::OnNativeGesture(QNativeGestureEvent* event) {
    if (!event || event->gestureType() != Qt::ZoomNativeGesture) {
        return false;
    }
    const QPoint centre = viewport()->rect().center();
    const int tick = x_axis->SceneXToTick(mapToScene(centre).x());
    if (SetScaleX(x_axis->scale_factor() * (event->value() + 1.0))) {
        ScrollTickToViewX(tick, centre.x());
    }
    event->accept();
    return true;
}

double VNGraphicsWidget::SceneXToViewX(double x) const {
    return viewportTransform().map(QPointF(x, 0.0)).x();
}

double VNGraphicsWidget::ViewXToSceneX(double x) const {
    return viewportTransform().inverted().map(QPointF(x, 0.0)).x();
}

double VNGraphicsWidget::ViewYToSceneY(double y) const {
    return viewportTransform().inverted().map(QPointF(0.0, y)).y();
}

bool VNGraphicsWidget::event(QEvent* event) {
    bool handled = BaseGraphicsWidget::event(event);
    if (event->type() == QEvent::NativeGesture) {
        handled = OnNativeGesture(static_cast<QNativeGestureEvent*>(event)) || handled;
    }
    return handled;
}

bool VNGraphicsWidget::IsFocusFrameShown() const {
    return tab_focus && hasFocus();
}

void VNGraphicsWidget::focusInEvent(QFocusEvent* event) {
    // Coming back from a menu or from another window shows what was shown.
    if (!IsFocusBorrowed(*event) && event->reason() != Qt::ActiveWindowFocusReason) {
        tab_focus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    }
    BaseGraphicsWidget::focusInEvent(event);
    viewport()->update();
}

void VNGraphicsWidget::focusOutEvent(QFocusEvent* event) {
    BaseGraphicsWidget::focusOutEvent(event);
    viewport()->update();
}

void VNGraphicsWidget::paintEvent(QPaintEvent* event) {
    BaseGraphicsWidget::paintEvent(event);
    if (!IsFocusFrameShown()) {
        return;
    }
    // Inside the viewport's edge; only what the paint exposes is drawn.
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    const QRect edge = viewport()->rect();
    const int w = kKeyboardFocusWidth;
    painter.fillRect(QRect(edge.left(), edge.top(), edge.width(), w), kKeyboardFocusColour);
    painter.fillRect(QRect(edge.left(), edge.bottom() - w + 1, edge.width(), w), kKeyboardFocusColour);
    painter.fillRect(QRect(edge.left(), edge.top() + w, w, edge.height() - 2 * w), kKeyboardFocusColour);
    painter.fillRect(QRect(edge.right() - w + 1, edge.top() + w, w, edge.height() - 2 * w), kKeyboardFocusColour);
}

void VNGraphicsWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QRect band = rubberBandRect();
    const bool click = band.width() <= 1 && band.height() <= 1;
    const Qt::MouseButton button = event->button();
    if (click_moves_playhead && click && (button == Qt::LeftButton || button == Qt::RightButton) && scene() &&
        WorkServices::OpenWork()) {
        const QPoint pos = event->position().toPoint();
        const QList<QGraphicsItem*> hit = scene()->items(mapToScene(pos), Qt::IntersectsItemShape,
                                                         Qt::DescendingOrder, viewportTransform());
        if (hit.isEmpty()) {
            AudioControl::GetInstance()->SeekByTick(x_axis->ViewXToSnappedTick(pos.x()));
        }
    }
    BaseGraphicsWidget::mouseReleaseEvent(event);
}

void VNGraphicsWidget::wheelEvent(QWheelEvent* event) {
    const double angle = event->angleDelta().y();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::ShiftModifier)) {
        ScaleXByWheel(angle, event->position());
        event->accept();
        return;
    }
    if (mods.testFlag(Qt::ControlModifier) && WheelScaleY(angle, event->position())) {
        event->accept();
        return;
    }
    OnUserWheel();
    BaseGraphicsWidget::wheelEvent(event);
}

void VNGraphicsWidget::resizeEvent(QResizeEvent* event) {
    // Before any scroll or zoom, the place is where the view stands.
    if (!has_place) {
        KeepPlace();
    }
    // Whatever the new size scrolls or zooms on its way is not a new place.
    ++resizing;
    BaseGraphicsWidget::resizeEvent(event);
    SyncScroll();
    // The zoom re-clamped to the new width. Applying a factor re-places
    // everything drawn on the time axis (every note, every pattern), so a
    // resize applies it only when the new width changes it: a change of
    // height, or a narrower view, moves nothing. A forced re-layout (the
    // same size again) applies it whatever it is.
    const double factor = x_axis->scale_factor();
    const double clamped = std::min(std::max(factor, MinScaleX(SongWidthAtLeastZoom(), *x_axis)), kMaxScaleX);
    if (event->size() == event->oldSize() || clamped != factor) {
        SetScaleX(factor);
    }
    const QRect area = viewport()->geometry();
    const int left = viewportMargins().left();
    time_scale_widget->setGeometry(left, 0, area.width(), time_scale_widget->height());
    time_line_widget->setGeometry(left, 0, area.width(), area.height() + time_scale_widget->height());
    RestorePlace();
    --resizing;
}

int VNGraphicsWidget::HeightForViewport(int viewport_height) const {
    const QMargins margins = viewportMargins();
    return viewport_height + margins.top() + margins.bottom() + 2 * frameWidth();
}

void VNGraphicsWidget::KeepPlace() {
    if (resizing > 0 || viewport()->width() <= 0 || viewport()->height() <= 0) {
        return;
    }
    kept_left_tick = ViewXToSceneX(0.0) / (x_axis->unit_size() * x_axis->scale_factor());
    KeepVerticalPlace();
    has_place = true;
}

void VNGraphicsWidget::RestorePlace() {
    if (!has_place || viewport()->width() <= 0 || viewport()->height() <= 0) {
        return;
    }
    ScrollSceneXToViewX(kept_left_tick * x_axis->unit_size() * x_axis->scale_factor(), 0.0);
    RestoreVerticalPlace();
}

void VNGraphicsWidget::KeepVerticalPlace() {
    kept_top_y = ViewYToSceneY(0.0);
}

void VNGraphicsWidget::RestoreVerticalPlace() {
    ScrollSceneYToViewY(kept_top_y, 0.0);
}

void VNGraphicsWidget::ShowSceneRect(const QRectF& rect, double margin) {
    const QRectF shown = viewportTransform().mapRect(rect);
    if (shown.width() > 0.0) {
        ScrollBy(horizontalScrollBar(), ScrollToShow(shown.left(), shown.right(), viewport()->width(), margin));
    }
    if (shown.height() > 0.0) {
        ScrollBy(verticalScrollBar(), ScrollToShow(shown.top(), shown.bottom(), viewport()->height(), margin));
    }
}

void VNGraphicsWidget::ShowPlayhead() {
    // A pixel wide, no height: across only.
    ShowSceneRect(QRectF(x_axis->TimeToSceneX(AudioControl::GetInstance()->play_pos()), 0.0, 1.0, 0.0));
}

void VNGraphicsWidget::ScrollSceneXToViewX(double x, double view_x) {
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() - static_cast<int>(std::lround(ViewXToSceneX(view_x) - x)));
}

void VNGraphicsWidget::ScrollSceneYToViewY(double y, double view_y) {
    // Through the view's transform: the piano roll scales its rows.
    QScrollBar* bar = verticalScrollBar();
    const double shown_at = viewportTransform().map(QPointF(0.0, y)).y();
    bar->setValue(bar->value() + static_cast<int>(std::lround(shown_at - view_y)));
}

}  // namespace vynoa
