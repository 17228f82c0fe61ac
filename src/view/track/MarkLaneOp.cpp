/*
 * Paints one lane's marks, keeps their hit rectangles, and turns presses, menus and keyboard
 * requests into undo steps on the open work. Marks are addressed by list index and ordered by a
 * key, which the conversions here treat as a bar number; lookups are binary searches, so keys must
 * ascend with the index. Paint fills the hit rectangles, moves and presses are tested against
 * them, and a press hands a MarkPress to the state's gesture host. A drag only works out a target
 * for Paint to preview; the marks change on release, between two recordings of one command.
 */
#include "view/track/MarkLaneOp.h"

#include <QAction>
#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QUndoCommand>

#include <algorithm>
#include <cmath>
#include <utility>

#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/common/StyleConstants.h"
#include "view/common/VNMenu.h"
#include "view/common/VnToast.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/EditGesture.h"
#include "view/undo/EditStep.h"
#include "view/undo/GestureHost.h"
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

// A press on a mark: its button, its hit and, for a left press on a
// segment, the drag of that mark. Until release the model stays as it is;
// the release's step records the marks, moves the mark and records them
// again. Whichever way it ends, the lane's cursor comes back.
class MarkLaneOp::MarkPress : public EditGesture {
public:
    MarkPress(MarkLaneOp* lane, Qt::MouseButton button, int kind, int index, double press_x, int press_tick)
        : lane(lane), button(button), kind(kind), index(index), press_x(press_x), press_tick(press_tick) {}

    Qt::MouseButton Button() const { return button; }
    int Kind() const { return kind; }
    int Index() const { return index; }
    double PressX() const { return press_x; }
    int Target() const { return target; }
    // A left press on a segment: the mark follows the pointer.
    bool Drags() const { return button == Qt::LeftButton && kind == kHitSegment && press_tick >= 0; }

    // Empty because AddCommands names the step after its child command.
    QString StepName() const override { return QString(); }
    void MoveTo(const QPointF& pos, Qt::KeyboardModifiers) override {
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        if (!Drags() || !work || index >= lane->MarkCount(*work)) {
            return;
        }
        // Stays set once the pointer has left its start, so a drag brought back there is still a
        // move; AddCommands then finds the target equal to the mark's own key and adds nothing.
        moved = moved || pos.x() != press_x;
        // The -1 for the first mark brings up the forbidden cursor below and also keeps
        // AddCommands from moving it.
        target = index == 0 ? -1 : lane->TargetAt(*work, index, press_tick, press_x, pos.x());
        if (QWidget* viewport = lane->Viewport()) {
            // The first mark never moves.
            viewport->setCursor(target == -1 ? Qt::ForbiddenCursor : Qt::SizeHorCursor);
        }
    }
    void AddCommands(QUndoCommand* parent) override {
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        // A plain click, the first mark, a refused target and a drop on the mark's own key all end
        // here without a command. The index is checked again because the marks are counted anew
        // from the work open at release.
        if (!Drags() || !moved || !work || index <= 0 || index >= lane->MarkCount(*work) || target == -1 ||
            target == lane->MarkKey(*work, index)) {
            return;
        }
        // The argument tells the recording before the change (true) from the one after it (false),
        // so MoveMark has to stay between the two calls for undo and redo to have the right
        // states.
        const std::function<void(bool)> snapshot = lane->NewCommand(parent);
        snapshot(true);
        lane->MoveMark(*work, index, target);
        snapshot(false);
        parent->setText(parent->child(0)->text());
    }
    void Restore() override { lane->PressEnded(); }
    void AfterCommit() override { lane->PressEnded(); }

private:
    MarkLaneOp* lane;
    const Qt::MouseButton button;
    const int kind;
    const int index;
    const double press_x;
    // The tick of the pressed mark's key; -1 for a press off the marks.
    const int press_tick;
    bool moved = false;
    // -1 means no place to drop: before a move, for the first mark, and wherever TargetAt refuses.
    int target = -1;
};

MarkLaneOp::MarkLaneOp(TrackState* state, QObject* scene, Texts texts) : ControlOp(state, scene), texts(std::move(texts)) {}

MarkLaneOp::~MarkLaneOp() = default;

int MarkLaneOp::KeyToTick(const Work& work, int key) const {
    return work.BarToTick(key);
}

int MarkLaneOp::KeyAtTick(const Work& work, int tick) const {
    return work.TickToBar(tick);
}

// Converts as KeyAtTick does but serves another purpose: KeyAtTick finds the marks in the painted
// columns, while this picks the key at which a mark is put by a drag or at the play position.
int MarkLaneOp::SnapKey(const Work& work, int tick) const {
    return work.TickToBar(tick);
}

// The largest key TargetAt accepts for a dragged mark.
int MarkLaneOp::LastKey() const {
    return WorkLimits::kMaxBar;
}

// ---- Painting ----

int MarkLaneOp::LastAtOrBefore(const Work& work, int key) const {
    // For keys 0, 4, 9 and a wanted key of 5: middle 1 holds 4, so low becomes 2; middle 2 holds
    // 9, so high becomes 2; the loop ends and the result is index 1.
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
    // Gives -1 when there are no marks or when the first one already lies past the key.
    return low - 1;
}

void MarkLaneOp::Paint(QPainter* painter, const QRectF& exposed) {
    // Cleared before the early return, so that without an open work no rectangle of an earlier
    // paint can be hit.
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
    // Centres the text's ascent and descent in the lane. With a height of 32, an ascent of 11 and
    // a descent of 3 the baseline is 20 below the top, which leaves 9 pixels free above and below.
    const int baseline = lane_top + (height + metrics.ascent() - metrics.descent()) / 2;
    // The mark being dragged is drawn highlighted.
    const MarkPress* press = Press();
    const MarkPress* drag = press && press->Drags() ? press : nullptr;
    // A repaint that misses the lane does not return early, because the hit rectangles still have
    // to be filled; only the drawing of the marks is skipped.
    const bool lane_exposed = exposed.top() <= lane_bottom && exposed.bottom() >= lane_top;
    // The keyboard's mark is framed while the view has the focus.
    const TrackWidget* focus_view = state->GetView();
    const bool keyboard_focus = focused_mark >= 0 && focus_view && focus_view->hasFocus();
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
        // Starting from the last mark at or before the left edge catches a segment that begins out
        // of view and runs into it. The clamp covers an edge before the first mark; last needs
        // none, since -1 just leaves the loop empty.
        const int first = std::max(0, LastAtOrBefore(*work, KeyAtTick(*work, first_tick)));
        const int last = LastAtOrBefore(*work, KeyAtTick(*work, last_tick));
        int tick = KeyToTick(*work, MarkKey(*work, first));
        for (int i = first; i <= last; ++i) {
            const bool last_mark = i + 1 >= count;
            // A segment runs to the next mark, and the last one to the song's end.
            const int next_tick = last_mark ? work->GetDuration() : KeyToTick(*work, MarkKey(*work, i + 1));
            const double x0 = x_axis->TickToSceneX(tick);
            const QString label = MarkLabel(*work, i);
            const int advance = metrics.horizontalAdvance(label);
            const auto [w, framed] = Widths(x0, x_axis->TickToSceneX(next_tick), advance, last_mark);
            // Has to move on before the continue below, or the mark after a skipped one would
            // start at the wrong tick.
            tick = next_tick;
            const QRect segment(static_cast<int>(x0), lane_top, static_cast<int>(w), height);
            hit_rects[i] = segment;
            // A segment narrower than a pixel gets width 0 and could miss the exposed rectangle,
            // so the mark's own line is tested as well.
            const QRect line(segment.left(), lane_top, 1, height);
            if (!lane_exposed || (!segment.intersects(exposed_pixels) && !line.intersects(exposed_pixels))) {
                continue;
            }
            const bool highlighted = i == menu_index || (drag && drag->Index() == i);
            painter->setOpacity(highlighted ? kHighlightOpacity : kSegmentOpacity);
            painter->setPen(Qt::NoPen);
            painter->drawRect(segment);

            // The value is left out where it does not fit: a text 30 pixels wide needs a segment
            // wider than 45. The last mark has the room, as Widths widens its segment.
            if (w > advance + kTextZoneStart) {
                painter->setOpacity(hit_kind == kHitText && i == hit_index ? kHoveredTextOpacity : 1.0);
                painter->setPen(Qt::white);
                // Vertically centred on the lane; one run of text, no layout.
                painter->drawText(QPoint(static_cast<int>(x0) + kTextZoneStart, baseline), label);
            }
            painter->setPen(Qt::NoPen);
            painter->setOpacity(kMarkLineOpacity);
            painter->drawRect(line);
            if (i == focused_mark && keyboard_focus) {
                PaintFocusFrame(painter, QRectF(x0, lane_top, framed, height));
            }
        }
    }
    // Comes after the loop so that no segment covers it, and before the restore because it
    // measures and draws the label with the font set above. It also runs when the lane itself is
    // not exposed, as the bubble lies below the lane.
    PaintPreview(painter, *work);
    painter->restore();
}

void MarkLaneOp::PaintPreview(QPainter* painter, const Work& work) {
    // Over the segments: the target line, the label and the bubble with
    // the target's time and bar.
    const MarkPress* press = Press();
    const int drag_target = DragTarget();
    // DragTarget is also -1 for a press that does not drag, so a click or a refused position shows
    // no preview.
    if (!press || drag_target == -1 || press->Index() < 0 || press->Index() >= MarkCount(work)) {
        return;
    }
    const int target_tick = KeyToTick(work, drag_target);
    const double xt = x_axis->TickToSceneX(target_tick);
    const int height = lane_bottom - lane_top;
    painter->setOpacity(1.0);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRect(QRect(static_cast<int>(xt), lane_top, 1, height));
    const QString label = MarkLabel(work, press->Index());
    const int advance = QFontMetrics(painter->font()).horizontalAdvance(label);
    painter->setPen(Qt::white);
    painter->drawText(QRect(static_cast<int>(xt) + kTextZoneStart, lane_top, advance, height),
                      Qt::AlignLeft | Qt::AlignVCenter, label);

    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(kBubbleColor, Qt::SolidPattern));
    // With xt 200 and a lane bottom of 34 the bubble spans x 170 to 230 and y 44 to 74, and the
    // arrow's tip is at y 37. Gap and height add up to 40, which must stay within the 42 pixels
    // RepaintBand covers below the band, or traces of the bubble would remain.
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

// Gives the segment's width and the width of the keyboard's frame. For a text 30 pixels wide,
// value_room is max(50, 30 + 2 * 15) = 60. A last mark 20 pixels before the song's end is then 60
// wide instead of 20, while a mark whose successor is 200 pixels on gets a segment of 200 and a
// frame of 60.
std::pair<double, double> MarkLaneOp::Widths(double x0, double end_x, int advance, bool last) {
    const double value_room = std::max<double>(kTextZoneEnd, advance + 2 * kTextZoneStart);
    const double segment = last ? std::max(end_x - x0, value_room) : end_x - x0;
    // The frame is at least two pen widths wide: PaintFocusFrame takes half a pen width off each
    // side, and something must be left to draw round.
    return {segment, std::max(std::min(segment, value_room), 2.0 * kKeyboardFocusWidth)};
}

// Works the zone out from the marks instead of the hit rectangles, so it also serves a mark that
// was out of view at the last paint. Font size and Widths must stay the same as in Paint, or the
// rectangle brought into view would differ from the framed one. Without a work or for an index out
// of range the result is empty.
QRectF MarkLaneOp::MarkZone(int index) const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const int count = work ? MarkCount(*work) : 0;
    if (!x_axis || index < 0 || index >= count) {
        return QRectF();
    }
    // As painted (the segment may run far past the view).
    const double x0 = x_axis->TickToSceneX(KeyToTick(*work, MarkKey(*work, index)));
    const bool last = index + 1 >= count;
    const int end_tick = last ? work->GetDuration() : KeyToTick(*work, MarkKey(*work, index + 1));
    QFont font;
    font.setPointSize(kLabelPointSize);
    const int advance = QFontMetrics(font).horizontalAdvance(MarkLabel(*work, index));
    const double framed = Widths(x0, x_axis->TickToSceneX(end_tick), advance, last).second;
    return QRectF(x0, lane_top, framed, lane_bottom - lane_top);
}

void MarkLaneOp::PaintFocusFrame(QPainter* painter, const QRectF& zone) const {
    // The buttons' focus frame, inside the lane.
    painter->setOpacity(1.0);
    painter->setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving the path in by half the width keeps the whole stroke
    // inside the zone.
    const qreal inset = kKeyboardFocusWidth / 2.0;
    painter->setPen(QPen(kKeyboardFocusColour, kKeyboardFocusWidth));
    painter->drawRect(zone.adjusted(inset, inset, -inset, -inset));
    painter->setPen(Qt::NoPen);
    // The loop in Paint does not set the brush again; with no brush and no pen the segments and
    // lines after this mark would not be drawn.
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
}

// ---- Keys ----

int MarkLaneOp::MarkCountNow() const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work ? MarkCount(*work) : 0;
}

void MarkLaneOp::SetFocusedMark(int index) {
    // The band's walk clears the other lanes at each step, so an unchanged index should not cost a
    // repaint.
    if (focused_mark == index) {
        return;
    }
    focused_mark = index;
    RepaintBand();
}

void MarkLaneOp::EditMark(int index) {
    if (index < 0 || index >= MarkCountNow()) {
        return;
    }
    QPoint at = QCursor::pos();
    if (TrackWidget* view = state->GetView()) {
        const QRectF zone = MarkZone(index);
        // Scrolls first, because the global position taken next depends on where the view stands.
        view->ShowSceneRect(zone);
        // A menu opens under the mark's value.
        at = view->viewport()->mapToGlobal(view->mapFromScene(QPointF(zone.left() + kTextZoneStart, zone.bottom())));
    }
    OpenValueEditor(index, at);
}

void MarkLaneOp::EditOrAddAtPlayPosition() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !x_axis) {
        return;
    }
    // Snaps the play position just as AddAtPlayPosition does, so a mark found at this key is the
    // one that adding would collide with; it is edited instead.
    const int key = SnapKey(*work, AudioControl::GetInstance()->play_pos_tick());
    const int at = LastAtOrBefore(*work, key);
    if (at >= 0 && MarkKey(*work, at) == key) {
        EditMark(at);
        return;
    }
    AddAtPlayPosition();
}

// ---- Gestures ----

MarkLaneOp::MarkPress* MarkLaneOp::Press() const {
    GestureHost* host = state->Gestures();
    // The cast relies on MousePress, which begins a MarkPress with this lane as owner. A gesture
    // of another type begun for the lane would break it.
    return host->IsRunningFor(this) ? static_cast<MarkPress*>(host->Running()) : nullptr;
}

int MarkLaneOp::DragTarget() const {
    const MarkPress* press = Press();
    return press && press->Drags() ? press->Target() : -1;
}

bool MarkLaneOp::IsDraggingMark() const {
    const MarkPress* press = Press();
    return press && press->Drags();
}

int MarkLaneOp::TargetAt(const Work& work, int index, int press_tick, double press_x, double x) const {
    // The pointer's shift in ticks is added to the mark's own tick, so a mark grabbed in the
    // middle of its segment does not jump to the pointer. For a mark at 3840, pressed at tick 4000
    // with the pointer now at 6000, tick 5840 is snapped.
    const int target = std::max(0, SnapKey(work, press_tick + x_axis->SceneXToTick(x) - x_axis->SceneXToTick(press_x)));
    // Equality is refused too: no mark may come to stand on the first one or before it.
    if (target <= MarkKey(work, 0) || target > LastKey()) {
        return -1;
    }
    const int at = LastAtOrBefore(work, target);
    // The dragged mark's own key passes (at equals index), so the preview can show it back at its
    // start.
    if (at >= 0 && at != index && MarkKey(work, at) == target) {
        return -1;  // another mark stands there
    }
    return target;
}

void MarkLaneOp::PressEnded() {
    if (QWidget* viewport = Viewport()) {
        viewport->unsetCursor();
    }
    // The highlight and the preview are drawn from the running press, so they have to be painted
    // over once it ends.
    RepaintBand();
}

void MarkLaneOp::MouseMove(QGraphicsSceneMouseEvent* event) {
    // Moves of a drag leave the hit as it was, so the hover state does not jump to marks passed on
    // the way. After a press that does not drag, moves go on testing, and the release acts on what
    // lies under the pointer then.
    if (IsDraggingMark()) {
        state->Gestures()->MoveTo(event->scenePos(), event->modifiers());
    } else {
        HitTest(event);
    }
}

void MarkLaneOp::MousePress(QGraphicsSceneMouseEvent* event) {
    // The press's own hit: nothing of an earlier press is left.
    HitTest(event);
    // No gesture begins for this lane, so MouseRelease finds no press and does nothing.
    if (hit_kind == kHitNone) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // The hit comes from rectangles of the last paint, so its index is checked against the marks
    // as they are now. A press that fails the check gets tick -1 and cannot drag.
    const bool on_mark = work && hit_index >= 0 && hit_index < MarkCount(*work);
    const int press_tick = on_mark ? KeyToTick(*work, MarkKey(*work, hit_index)) : -1;
    const int kind = hit_kind;
    const int index = hit_index;
    state->Gestures()->Begin(
        [&] {
            return std::make_unique<MarkPress>(this, event->button(), kind, index, event->scenePos().x(), press_tick);
        },
        this);
}

// The hit is looked at before the button: any release on a value opens its editor, a right release
// elsewhere in the lane leads to the delete menu, and the rest finishes the gesture, which commits
// a drag.
void MarkLaneOp::MouseRelease(QGraphicsSceneMouseEvent* event) {
    // Only the release of a press in this lane acts: a drag begun
    // elsewhere (a pattern, another lane) ends here without a menu.
    const MarkPress* press = Press();
    if (!press) {
        return;
    }
    GestureHost* host = state->Gestures();
    const QPointF pos = event->scenePos();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const int count = work ? MarkCount(*work) : 0;
    const bool on_mark = hit_index >= 0 && hit_index < count;
    if (hit_kind == kHitText && on_mark) {
        // The press is ended before the editor opens, so that no gesture of this lane is left
        // running behind it.
        host->Abort();
        event->accept();
        OpenValueEditor(hit_index, QCursor::pos());
    } else if (event->button() == Qt::RightButton && InLane(pos.y())) {
        host->Abort();
        event->accept();
        // The first mark cannot be deleted, just as it cannot be dragged, so a notice takes the
        // place of the menu.
        if (hit_index == 0) {
            VnToast::GetInstance()->ShowToast(VnToast::kNotice, texts.first_mark);
            return;
        }
        if (on_mark) {  // nothing to delete where no segment lies
            ShowDeleteMenu(hit_index);
        }
    } else {
        // One step when the mark moved; nothing otherwise.
        if (host->Finish()) {
            event->accept();
        }
    }
}

void MarkLaneOp::MouseDoubleClick(QGraphicsSceneMouseEvent* event) {
    // The band hands a double click to each shown lane, so the range test picks the one that acts.
    // The x position plays no part: the mark goes to the play position.
    if (InLane(event->scenePos().y())) {
        AddAtPlayPosition();
    }
}

// ---- Edits ----

bool MarkLaneOp::EditMarks(const std::function<bool(Work& work)>& change) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    EditStep step(QString(), state->seams.push_command);
    if (!work || !step.Open()) {
        return false;
    }
    const std::function<void(bool)> snapshot = NewCommand(step.Parent());
    snapshot(true);
    // A refused change returns before the second recording and before Commit, so no step is
    // committed.
    if (!change(*work)) {
        return false;
    }
    snapshot(false);
    // The step was opened without a name because the text comes from the command NewCommand puts
    // under it.
    step.SetName(step.Parent()->child(0)->text());
    step.Commit();
    RepaintBand();
    return true;
}

void MarkLaneOp::AddAtPlayPosition() {
    if (!x_axis) {
        return;
    }
    int key = -1;
    // The key is worked out inside the change but kept outside it, as it is needed after the
    // commit to find the new mark.
    const bool added = EditMarks([this, &key](Work& work) {
        key = SnapKey(work, AudioControl::GetInstance()->play_pos_tick());
        if (AddMark(work, key)) {
            return true;
        }
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, texts.occupied);
        return false;
    });
    // The new mark shows whole, its value too (one at the song's end would
    // run past the view's edge).
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    TrackWidget* view = state->GetView();
    if (added && work && view) {
        // The mark's index is looked up by its key, since the insertion may have put it anywhere
        // in the list.
        view->ShowSceneRect(MarkZone(LastAtOrBefore(*work, key)));
    }
}

void MarkLaneOp::ShowDeleteMenu(int index) {
    auto* menu = new VNMenu(nullptr, VNMenu::kDefault);
    menu->addAction(texts.delete_action);
    // Drawn highlighted while its menu is open.
    menu_index = index;
    RepaintBand();
    const int chosen = state->RunMenu(menu, QCursor::pos());
    // Reset before the edit: after a removal the index would belong to the following mark, which
    // would then be drawn highlighted.
    menu_index = -1;
    RepaintBand();
    // The menu's single entry has position 0; any other result leaves the marks as they are.
    if (chosen == 0) {
        EditMarks([this, index](Work& work) { return RemoveMark(work, index); });
    }
}

}  // namespace vynoa
