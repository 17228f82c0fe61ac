#include "view/track/MarkLaneOp.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QUndoCommand>

#include <algorithm>
#include <cmath>
#include <utility>

#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/common/VNMenu.h"
#include "view/common/VnToast.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/EditStep.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"

namespace vynoa {

namespace {
constexpr double kSegmentOpacity = 0.12;
constexpr double kHighlightOpacity = 0.4;
constexpr double kHoveredTextOpacity = 0.5;
constexpr double kMarkLineOpacity = 0.5;
constexpr int kLabelPointSize = 11;
constexpr double kBubblePointSize = 9.3;
// The drag bubble: below the lane, centred on the target.
constexpr double kBubbleGap = 10.0;
constexpr double kBubbleWidth = 60.0;
constexpr double kBubbleHeight = 30.0;
constexpr double kBubbleRadius = 3.0;
constexpr double kArrowHalfWidth = 5.0;
constexpr double kArrowTipGap = 3.0;
const QColor kBubbleColor(0xFF, 0xD4, 0xA9);
const QColor kBubbleTextColor(0x00, 0x00, 0x13);
}  // namespace

MarkLaneOp::MarkLaneOp(TrackState* state, QObject* scene, Texts texts) : ControlOp(state, scene), texts(std::move(texts)) {}

MarkLaneOp::~MarkLaneOp() = default;

int MarkLaneOp::KeyToTick(const Work& work, int key) const {
    return work.BarToTick(key);
}

int MarkLaneOp::KeyAtTick(const Work& work, int tick) const {
    return work.TickToBar(tick);
}

int MarkLaneOp::SnapKey(const Work& work, int tick) const {
    return work.TickToBar(tick);
}

int MarkLaneOp::LastKey() const {
    return WorkLimits::kMaxBar;
}

// ---- Painting ----

int MarkLaneOp::LastAtOrBefore(const Work& work, int key) const {
    int low = 0;
    int high = MarkCount(work);  // the first mark past `key` lies in [low, high]
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (MarkKey(work, middle) <= key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low - 1;
}

void MarkLaneOp::Paint(QPainter* painter, const QRectF& exposed) {
    hit_rects.clear();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !x_axis) {
        return;
    }
    const int count = MarkCount(*work);
    hit_rects.resize(count);  // empty rectangles: never hit
    painter->save();
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    QFont font;
    font.setPointSize(kLabelPointSize);
    painter->setFont(font);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    const QFontMetrics metrics(font);
    const int height = lane_bottom - lane_top;
    const QRect exposed_pixels = exposed.toAlignedRect();
    const int baseline = lane_top + (height + metrics.ascent() - metrics.descent()) / 2;
    const bool lane_exposed = exposed.top() <= lane_bottom && exposed.bottom() >= lane_top;
    // Hits are kept for every mark the view shows, also when only a part of
    // it is repainted; painted are the marks that meet the exposed rectangle.
    double left = exposed.left();
    double right = exposed.right();
    if (TrackWidget* view = state->GetView()) {
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        left = std::min(left, shown.left());
        right = std::max(right, shown.right());
    }

    if (count > 0) {
        // The marks whose segments may meet those columns, a pixel of
        // rounding either side.
        const int first_tick = std::max(0, x_axis->SceneXToTick(left - 1.0));
        const int last_tick = std::max(0, x_axis->SceneXToTick(right + 1.0));
        const int first = std::max(0, LastAtOrBefore(*work, KeyAtTick(*work, first_tick)));
        const int last = LastAtOrBefore(*work, KeyAtTick(*work, last_tick));
        int tick = KeyToTick(*work, MarkKey(*work, first));
        for (int i = first; i <= last; ++i) {
            const int next_tick = i + 1 < count ? KeyToTick(*work, MarkKey(*work, i + 1)) : work->GetDuration();
            const double x0 = x_axis->TickToSceneX(tick);
            const double w = x_axis->TickToSceneX(next_tick) - x0;
            tick = next_tick;
            const QRect segment(static_cast<int>(x0), lane_top, static_cast<int>(w), height);
            hit_rects[i] = segment;
            const QRect line(segment.left(), lane_top, 1, height);
            if (!lane_exposed || (!segment.intersects(exposed_pixels) && !line.intersects(exposed_pixels))) {
                continue;
            }
            const bool highlighted = dragging && i == hit_index && hit_kind == kHitSegment;
            painter->setOpacity(highlighted ? kHighlightOpacity : kSegmentOpacity);
            painter->setPen(Qt::NoPen);
            painter->drawRect(segment);

            const QString label = MarkLabel(*work, i);
            const int advance = metrics.horizontalAdvance(label);
            if (w > advance + kTextZoneStart) {
                painter->setOpacity(hit_kind == kHitText && i == hit_index ? kHoveredTextOpacity : 1.0);
                painter->setPen(Qt::white);
                // Vertically centred on the lane; one run of text, no layout.
                painter->drawText(QPoint(static_cast<int>(x0) + kTextZoneStart, baseline), label);
            }
            painter->setPen(Qt::NoPen);
            painter->setOpacity(kMarkLineOpacity);
            painter->drawRect(line);
        }
    }
    PaintPreview(painter, *work);
    painter->restore();
}

void MarkLaneOp::PaintPreview(QPainter* painter, const Work& work) {
    // Over the segments: the target line, the label and the bubble with
    // the target's time and bar.
    if (!dragging || hit_kind != kHitSegment || hit_index < 0 || hit_index >= MarkCount(work) || drag_target == -1) {
        return;
    }
    const int target_tick = KeyToTick(work, drag_target);
    const double xt = x_axis->TickToSceneX(target_tick);
    const int height = lane_bottom - lane_top;
    painter->setOpacity(1.0);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRect(QRect(static_cast<int>(xt), lane_top, 1, height));
    const QString label = MarkLabel(work, hit_index);
    const int advance = QFontMetrics(painter->font()).horizontalAdvance(label);
    painter->setPen(Qt::white);
    painter->drawText(QRect(static_cast<int>(xt) + kTextZoneStart, lane_top, advance, height),
                      Qt::AlignLeft | Qt::AlignVCenter, label);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(kBubbleColor, Qt::SolidPattern));
    const QRectF bubble(xt - kBubbleWidth / 2, lane_bottom + kBubbleGap, kBubbleWidth, kBubbleHeight);
    painter->drawRoundedRect(bubble, kBubbleRadius, kBubbleRadius);
    const QPolygonF arrow({QPointF(xt - kArrowHalfWidth, lane_bottom + kBubbleGap),
                           QPointF(xt + kArrowHalfWidth, lane_bottom + kBubbleGap),
                           QPointF(xt, lane_bottom + kArrowTipGap)});
    painter->drawPolygon(arrow);
    QFont font = painter->font();
    font.setPointSizeF(kBubblePointSize);
    painter->setFont(font);
    painter->setPen(kBubbleTextColor);
    painter->drawText(bubble, Qt::AlignCenter, PositionText(target_tick));
}

// ---- Gestures ----

int MarkLaneOp::TargetAt(const Work& work, double x) const {
    const int target =
        std::max(0, SnapKey(work, press_pos + x_axis->SceneXToTick(x) - x_axis->SceneXToTick(press_x)));
    if (target <= MarkKey(work, 0) || target > LastKey()) {
        return -1;
    }
    const int at = LastAtOrBefore(work, target);
    if (at >= 0 && at != hit_index && MarkKey(work, at) == target) {
        return -1;  // another mark stands there
    }
    return target;
}

void MarkLaneOp::MouseMove(QGraphicsSceneMouseEvent* event) {
    if (!dragging) {
        HitTest(event);
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (hit_kind != kHitSegment || !work || hit_index < 0 || hit_index >= MarkCount(*work)) {
        return;
    }
    QWidget* viewport = Viewport();
    if (hit_index == 0) {
        if (viewport) {
            viewport->setCursor(Qt::ForbiddenCursor);
        }
        return;
    }
    drag_target = TargetAt(*work, event->scenePos().x());
    if (viewport) {
        viewport->setCursor(drag_target == -1 ? Qt::ForbiddenCursor : Qt::SizeHorCursor);
    }
}

void MarkLaneOp::MousePress(QGraphicsSceneMouseEvent* event) {
    if (hit_kind == kHitNone) {
        return;
    }
    if (!BeginEdit()) {
        return;
    }
    pressed = true;
    if (event->button() != Qt::LeftButton) {
        return;
    }
    press_x = event->scenePos().x();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (hit_kind == kHitSegment && work && hit_index >= 0 && hit_index < MarkCount(*work)) {
        press_pos = KeyToTick(*work, MarkKey(*work, hit_index));
        dragging = true;
    }
}

void MarkLaneOp::MouseRelease(QGraphicsSceneMouseEvent* event) {
    // Only the release of a gesture pressed in this lane acts: a drag begun
    // elsewhere (a pattern, another lane) ends here without a menu.
    const bool gesture = std::exchange(pressed, false);
    const QPointF pos = event->scenePos();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const int count = work ? MarkCount(*work) : 0;
    const bool on_mark = hit_index >= 0 && hit_index < count;
    if (gesture && hit_kind == kHitText && on_mark) {
        event->accept();
        OpenValueEditor(hit_index);
    } else if (gesture && event->button() == Qt::RightButton && InLane(pos.y())) {
        event->accept();
        if (hit_index == 0) {
            VnToast::GetInstance()->ShowToast(VnToast::kNotice, texts.first_mark);
            return;
        }
        if (on_mark) {  // nothing to delete where no segment lies
            dragging = true;  // drawn highlighted while its menu is open
            RepaintBand();
            ShowDeleteMenu(hit_index);
        }
    } else if (gesture && dragging && hit_kind == kHitSegment && std::abs(pos.x() - press_x) > 0 && hit_index != 0 &&
               on_mark && drag_target != -1 && drag_target != MarkKey(*work, hit_index)) {
        event->accept();
        MoveMark(*work, hit_index, drag_target);
        CommitEdit();
    }
    drag_target = -1;
    dragging = false;
    if (QWidget* viewport = Viewport()) {
        viewport->unsetCursor();
    }
}

void MarkLaneOp::MouseDoubleClick(QGraphicsSceneMouseEvent* event) {
    if (InLane(event->scenePos().y())) {
        AddAtPlayPosition();
    }
}

// ---- Edits ----

bool MarkLaneOp::BeginEdit() {
    pending.reset();
    snapshot = nullptr;
    auto step = std::make_unique<EditStep>(QString(), state->seams.push_command);
    if (!step->Open()) {
        return false;
    }
    snapshot = NewCommand(step->Parent());
    snapshot(true);
    pending = std::move(step);
    return true;
}

void MarkLaneOp::CommitEdit() {
    if (!pending) {
        return;
    }
    snapshot(false);
    pending->SetName(pending->Parent()->child(0)->text());
    const std::unique_ptr<EditStep> step = std::move(pending);
    snapshot = nullptr;
    step->Commit();
    RepaintBand();
}

void MarkLaneOp::AddAtPlayPosition() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !x_axis || !BeginEdit()) {
        return;
    }
    const int key = SnapKey(*work, AudioControl::GetInstance()->play_pos_tick());
    if (AddMark(*work, key)) {
        CommitEdit();
    } else {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, texts.occupied);
    }
}

void MarkLaneOp::ShowDeleteMenu(int index) {
    auto* menu = new VNMenu(nullptr, VNMenu::kDefault);
    menu->addAction(texts.delete_action);
    if (state->RunMenu(menu, QCursor::pos()) != 0) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (work && BeginEdit() && RemoveMark(*work, index)) {
        CommitEdit();
    }
}

}  // namespace vynoa
