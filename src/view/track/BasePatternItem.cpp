/*
 * Shows one pattern as a block on its track's row and turns mouse input on it into edits. The
 * geometry getters answer from the edit copy while one is live and from the model otherwise, so
 * placing and painting need not ask which is shown. A left press arms the gesture, a later move
 * starts a PatternDrag in the gesture host, and the release finishes it. CommitTempEdit then
 * writes the differences between copy and model as undo commands. The painted rects and edge zones
 * use the extent RefreshGeometryAt stored last, so a changed pattern, copy or scale needs a
 * refresh to show.
 */
#include "view/track/BasePatternItem.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QUndoCommand>

#include <algorithm>

#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/track/PatternDrag.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/undo/CopyCommit.h"
#include "view/undo/GestureHost.h"
#include "view/undo/command/PatternChangedCmd.h"
#include "view/undo/command/PatternGeometryCmd.h"
#include "view/undo/command/PatternMuteCmd.h"
#include "view/undo/command/PatternNameCmd.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/Pattern.h"
#include "works/bean/track/PatternTrack.h"

namespace vynoa {

namespace {
constexpr double kCornerRadius = 2.0;
constexpr double kBodyTop = 4.0;
const QColor kMutedColor(0x53, 0x56, 0x59);
const QColor kRefusedRowColor(235, 87, 87);

// `pattern` as an audio pattern, or null for a singing one.
std::shared_ptr<AudioPattern> AsAudio(const std::shared_ptr<Pattern>& pattern) {
    // The type is checked first because the static cast itself checks nothing; a null pattern
    // gives null as well.
    return pattern && pattern->GetType() == Track::kAudio ? std::static_pointer_cast<AudioPattern>(pattern)
                                                             : nullptr;
}
// The mute mark, drawn once from its icon and kept in Qt's pixmap cache.
QPixmap MuteMark() {
    static const QString key = QStringLiteral("vynoa_pattern_mute_mark");
    QPixmap mark;
    // Qt may evict the pixmap at any time, so a miss is normal and renders the icon again.
    if (!QPixmapCache::find(key, &mark)) {
        mark = QIcon(QStringLiteral(":/img/menu/mute")).pixmap(BasePatternItem::kMarkSize, BasePatternItem::kMarkSize);
        QPixmapCache::insert(key, mark);
    }
    return mark;
}
}  // namespace

BasePatternItem::BasePatternItem(TrackState* state, std::shared_ptr<PatternTrack> track,
                                 std::shared_ptr<Pattern> pattern, QGraphicsItem* parent)
    : QGraphicsItem(parent),
      track_state(state),
      gesture(this, this, 1.0),
      track(std::move(track)),
      pattern(std::move(pattern)) {
    // ItemIsMovable is left out on purpose of the flags: Qt's own mouse handling would otherwise
    // move the item too, while its position here comes from RefreshGeometryAt alone.
    setFlags(QGraphicsItem::ItemIsSelectable);
    // exposedRect tells the content's paint what is shown: a long pattern
    // draws the part in view, not all its notes or columns.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
    // Qt sends no hover events by default, and hoverMoveEvent needs them to change the cursor over
    // the edge zones.
    setAcceptHoverEvents(true);
}

BasePatternItem::~BasePatternItem() = default;

// ---- Geometry ----

int BasePatternItem::GetRealPos() const {
    if (is_temp_editing) {
        return temp_real_pos;
    }
    if (const auto audio = AsAudio(pattern)) {
        // With no open work there is no tempo map to convert with, so the ticks stored in the
        // pattern stand in.
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        return work ? work->TimeToTick(audio->GetStartTime()) : audio->GetRealPos();
    }
    return pattern->GetRealPos();
}

int BasePatternItem::GetPlayStart() const {
    if (is_temp_editing) {
        return temp_real_pos + temp_play_pos;
    }
    if (const auto audio = AsAudio(pattern)) {
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        // The two times are added before the conversion because the offset's length in ticks
        // depends on where it lies. With 60 BPM up to second 10 and 120 BPM after it, an offset of
        // 2 s from a start at second 10 spans 4 beats; converted alone it would give the 2 beats
        // of the song's first seconds.
        return work ? work->TimeToTick(audio->GetStartTime() + audio->GetPlayPosTime())
                    : audio->GetRealPos() + audio->GetPlayPos();
    }
    return pattern->GetRealPos() + pattern->GetPlayPos();
}

int BasePatternItem::GetPlayPos() const {
    if (is_temp_editing) {
        return temp_play_pos;
    }
    if (AsAudio(pattern)) {
        // Taken as a difference of two converted positions, so real position plus offset equals
        // the play start across tempo changes too.
        return GetPlayStart() - GetRealPos();
    }
    return pattern->GetPlayPos();
}

int BasePatternItem::GetPlayDur() const {
    if (is_temp_editing) {
        return temp_play_dur;
    }
    if (const auto audio = AsAudio(pattern)) {
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        if (!work) {
            return audio->GetPlayDur();
        }
        const double start = audio->GetStartTime() + audio->GetPlayPosTime();
        // The length is the distance between the converted ends of the window, for the same
        // reason: a tempo change inside it alters how many ticks the same seconds cover.
        return work->TimeToTick(start + audio->GetPlayDurTime()) - work->TimeToTick(start);
    }
    return pattern->GetPlayDur();
}

int BasePatternItem::GetTempEnd() const {
    return GetPlayStart() + GetPlayDur();
}

int BasePatternItem::GetTrackIndex() const {
    return is_temp_editing ? temp_track_index : GetModelTrackIndex();
}

int BasePatternItem::GetModelTrackIndex() const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work ? work->IndexOfTrack(track) : -1;
}

void BasePatternItem::RefreshGeometry() {
    // While a copy is live its row is used and the walk over the work's tracks is saved.
    RefreshGeometryAt(is_temp_editing ? temp_track_index : GetModelTrackIndex());
}

void BasePatternItem::RefreshGeometryAt(int model_row) {
    // Must come before width and height change: boundingRect is computed from them, and the scene
    // has to take note of the old rect first.
    prepareGeometryChange();
    const ScaledXAxis* x_axis = track_state->GetXAxis();
    const TrackScaleYAxis* y_axis = track_state->GetYAxis();
    if (!x_axis || !y_axis) {
        // Without both axes nothing can be placed, so the item shrinks to nothing and keeps its
        // position.
        width = 0.0;
        height = 0.0;
        update();
        return;
    }
    // Subtracting the x of tick 0 leaves a pure length, whatever offset the axis adds to
    // positions. A negative duration gives width 0.
    width = std::max(0.0, x_axis->TickToSceneX(GetPlayDur()) - x_axis->TickToSceneX(0));
    height = y_axis->TrackHeight();
    // The item's x = 0 is the start of the audible window, not the pattern's real position, so a
    // head cut moves the item. A live copy's row wins over the caller's.
    setPos(x_axis->TickToSceneX(GetPlayStart()), y_axis->IndexToY(is_temp_editing ? temp_track_index : model_row));
    update();
}

// ---- Shapes ----

double BasePatternItem::Width() const {
    return width;
}

double BasePatternItem::Height() const {
    return height;
}

QRectF BasePatternItem::boundingRect() const {
    if (isSelected()) {
        // One pixel more on each side than the unselected rect, room for the white outline. At a
        // height of 60 it spans y -1 to 57 instead of 0 to 56.
        return QRectF(-1.0, -1.0, width + 2.0, height - 2.0);
    }
    return QRectF(0.0, 0.0, width, height - 4.0);
}

QRectF BasePatternItem::BodyRect() const {
    // Leaves 4 pixels free above and below within the row: at a height of 60 the body runs from y
    // 4 to 56, where the unselected bounding rect ends too.
    return QRectF(0.0, kBodyTop, width, height - 8.0);
}

QRectF BasePatternItem::NameRect() const {
    return QRectF(4.0, 8.0, width - 4.0, 12.0);
}

bool BasePatternItem::InHeadZone(double x) const {
    return std::abs(x) < kEdgeZone;
}

bool BasePatternItem::InTailZone(double x) const {
    // The comparison is strict: with a width of 100, x = 96.5 is in the zone and x = 96 is not.
    return std::abs(x - width) < kEdgeZone;
}

// ---- Painting ----

bool BasePatternItem::IsSilent() const {
    // The pattern's own mute settles it without the work; only then does the track's state count.
    if (pattern->IsMute()) {
        return true;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work && work->IsTrackSilent(track);
}

void BasePatternItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    const bool is_mute = IsSilent();
    const bool selected = isSelected();
    const QRectF body = BodyRect();

    // The save and restore around this part keep whatever PaintContent sets on the painter from
    // reaching the name and marks drawn below.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setOpacity(0.3);
    painter->setBrush(is_mute ? kMutedColor : QColor(track->GetColor()));
    painter->drawRoundedRect(body, kCornerRadius, kCornerRadius);

    painter->setPen(Qt::white);
    if (selected) {
        painter->setOpacity(1.0);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(body, kCornerRadius, kCornerRadius);
    } else {
        painter->setOpacity(0.6);
    }
    // The content is drawn with the pen and opacity of the selection state.
    PaintContent(body, painter, option, widget, is_mute);
    painter->restore();

    painter->save();
    QFont font;
    font.setPointSize(9);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->setOpacity(selected ? 1.0 : 0.6);
    painter->drawText(NameRect(), Qt::AlignLeft | Qt::AlignVCenter, pattern->GetName());
    const QRectF mark(body.center().x() - kMarkSize / 2.0, body.center().y() - kMarkSize / 2.0, kMarkSize,
                      kMarkSize);
    // Tested before the mute state, so a muted pattern over a refused row gets the red block and a
    // single mark.
    if (is_temp_editing && !IsTempTrackValid()) {
        // Dragged over a row of the other kind: the release will refuse it.
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(kRefusedRowColor);
        painter->setOpacity(0.5);
        painter->drawRoundedRect(body, kCornerRadius, kCornerRadius);
        painter->drawPixmap(mark.toRect(), MuteMark());
    } else if (is_mute) {
        painter->setOpacity(0.5);
        painter->drawPixmap(mark.toRect(), MuteMark());
    }
    painter->restore();
}

// ---- Input ----

void BasePatternItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    QGraphicsItem::hoverMoveEvent(event);
    const double x = event->pos().x();
    // The same zones as in ClassifyDrag, so the cursor tells beforehand whether a drag will cut or
    // move.
    setCursor(InHeadZone(x) || InTailZone(x) ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

BasePatternItem::PatternDragMode BasePatternItem::GetDragMode() const {
    const int mode = gesture.GetMode();
    // The gesture can still hold a drag mode after the host has dropped the drag, as on Escape. A
    // mode above Armed therefore counts only while the host runs a drag for this item; otherwise
    // the answer is Idle.
    return static_cast<PatternDragMode>(mode > Armed && !track_state->Gestures()->IsRunningFor(this) ? Idle : mode);
}

void BasePatternItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // A right press never unselects: the menu acts on the selection.
        if (!isSelected()) {
            if (QGraphicsScene* owner = scene()) {
                owner->clearSelection();
            }
            setSelected(true);
        }
        // Returns without the base handler, which would ignore a right press. The event stays
        // accepted, so this item grabs the mouse and receives the release that opens the menu.
        return;
    }
    QGraphicsItem::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && scene()) {
        // The press is kept in scene coordinates because the item itself moves during a drag,
        // which would shift item coordinates under the pointer.
        gesture.Arm(event->scenePos());
    }
}

void BasePatternItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsItem::mouseMoveEvent(event);
    QGraphicsScene* owner = scene();
    if (!owner) {
        return;
    }
    GestureHost* host = track_state->Gestures();
    if (const int mode = gesture.Classify(event)) {
        const QPointF press = gesture.PressPos();
        TrackState* state = track_state;
        // The drag is passed as a factory for the host to call. If the host refuses it, the
        // gesture is disarmed so that later moves of this press do not ask again.
        if (!host->Begin([&] { return std::make_unique<PatternDrag>(state, pattern, mode, press); }, this)) {
            gesture.Disarm();
        }
    }
    // Not an else branch: the move that starts the drag is also its first step, so the distance
    // covered since the press is applied at once.
    if (host->IsRunningFor(this)) {
        host->MoveTo(event->scenePos(), event->modifiers());
        owner->update();
    }
}

int BasePatternItem::ClassifyDrag(const QPointF& press_pos, bool past_distance) {
    if (!past_distance) {
        return Armed;
    }
    // The press point decides, not the pointer, which is already past the drag distance and may
    // have left the edge zone.
    const double x = mapFromScene(press_pos).x();
    // With a width of 200, a press at x = 2 cuts the head, at 197 the tail, and at 100 moves the
    // item. On a block narrower than 8 pixels the zones overlap and the head wins.
    return InHeadZone(x) ? ResizeStart : InTailZone(x) ? ResizeEnd : Move;
}

void BasePatternItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    auto* control = AudioControl::GetInstance();
    QGraphicsItem::mouseReleaseEvent(event);
    const bool left_or_right = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    // A running playback is not made to jump by a click; only while stopped does the playhead go
    // to the release point, after a drag as well.
    if (left_or_right && !control->is_play()) {
        if (const ScaledXAxis* x_axis = track_state->GetXAxis()) {
            control->Seek(x_axis->SceneXToTime(event->scenePos().x()));
        }
    }
    const bool right = event->button() == Qt::RightButton;
    TrackState* state = track_state;
    // Disarmed before the drag is finished, because the gesture is a member and goes away with the
    // item.
    gesture.Disarm();
    // The step may delete this item (a pattern moved to another row gets a
    // new one): nothing of it is touched afterwards but for the menu,
    // which only a right release opens, and a right press never drags.
    if (state->Gestures()->IsRunningFor(this)) {
        state->Gestures()->Finish();
    }
    if (right) {
        event->accept();
        state->ShowPatternMenu(this);
    }
}

bool BasePatternItem::sceneEvent(QEvent* event) {
    // Qt also sends this event after an ordinary release, but by then mouseReleaseEvent has
    // finished the drag and the check fails. Only a grab lost in mid-drag gets to Abort.
    if (event->type() == QEvent::UngrabMouse && track_state->Gestures()->IsRunningFor(this)) {
        track_state->Gestures()->Abort();
    }
    return QGraphicsItem::sceneEvent(event);
}

// ---- Edit copy ----

void BasePatternItem::BeginTempEdit() {
    // A second call must not copy again, or it would overwrite the changes already made to the
    // copy.
    if (is_temp_editing) {
        return;
    }
    is_temp_editing = true;
    // Read from the pattern directly: the flag is already set, so the item's own getters would
    // return the old copy's values.
    temp_real_pos = pattern->GetRealPos();
    temp_play_pos = std::max(0, pattern->GetPlayPos());
    temp_play_dur = pattern->GetPlayDur();
    temp_real_dur = pattern->GetRealDur();
    temp_name = pattern->GetName();
    temp_is_mute = pattern->IsMute();
    // GetTrackIndex would return the stale copy here, hence the model's row.
    temp_track_index = GetModelTrackIndex();
}

void BasePatternItem::DropTempEdit() {
    if (!is_temp_editing) {
        return;
    }
    // Cleared before the refresh, so that the getters behind it read the model again.
    is_temp_editing = false;
    RefreshGeometry();
}

bool BasePatternItem::IsTempTrackValid() const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // A drag can carry the row above the first or below the last track; such a row is refused like
    // one of the other kind.
    if (!work || temp_track_index < 0 || temp_track_index >= work->GetTrackCount()) {
        return false;
    }
    const std::shared_ptr<Track> target = work->GetTrack(temp_track_index);
    return target && target->GetType() == track->GetType();
}

// Compares place, row, name and mute with the model separately and reports each to CopyCommit with
// its own text and command. The old values come from the pattern while the commands are built, so
// the model must still be unedited at that point. Without a live copy nothing is added.
void BasePatternItem::CommitTempEdit(bool set_text, QUndoCommand* parent) {
    const bool was_editing = is_temp_editing;
    const bool valid = IsTempTrackValid();
    if (was_editing && valid) {
        // A singing pattern whose tail was pulled past its content grows.
        if (temp_play_dur > temp_real_dur - temp_play_pos) {
            temp_real_dur = temp_play_pos + temp_play_dur;
        }
        const CopyCommit commit(parent, set_text);
        commit.Change(temp_real_pos != pattern->GetRealPos() || temp_play_pos != pattern->GetPlayPos() ||
                          temp_play_dur != pattern->GetPlayDur() || temp_real_dur != pattern->GetRealDur(),
                      QObject::tr("分片位置、长度改变"), [this](QUndoCommand* under) {
                          auto* command = new PatternGeometryCmd(track_state, pattern, under);
                          command->SetOldGeometry(pattern->GetRealPos(), pattern->GetRealDur(),
                                                  pattern->GetPlayPos(), pattern->GetPlayDur());
                          command->SetNewGeometry(temp_real_pos, temp_real_dur, temp_play_pos, temp_play_dur);
                      });
        commit.Change(temp_track_index != GetModelTrackIndex(), QObject::tr("移动分片到其他轨道"),
                      [this](QUndoCommand* under) {
                          // A change of track is a removal and an addition under one parent. Qt
                          // redoes children in order and undoes them in reverse, so the pattern
                          // leaves one track before it enters the other in both directions.
                          auto* remove = new PatternChangedCmd(track_state, track, pattern, under);
                          remove->SetRemove(true);
                          const std::shared_ptr<Work> work = WorkServices::OpenWork();
                          // The work and the row exist here, since IsTempTrackValid has just
                          // checked both.
                          auto* add = new PatternChangedCmd(track_state, work->GetTrack(temp_track_index), pattern,
                                                            under);
                          add->SetRemove(false);
                      });
        commit.Change(pattern->GetName() != temp_name, QObject::tr("分片名称修改"), [this](QUndoCommand* under) {
            auto* command = new PatternNameCmd(track_state, pattern, under);
            command->SetOldName(pattern->GetName());
            command->SetNewName(temp_name);
        });
        commit.Change(temp_is_mute != pattern->IsMute(), QObject::tr("分片静音操作"), [this](QUndoCommand* under) {
            auto* command = new PatternMuteCmd(track_state, pattern, under);
            command->SetOldMute(pattern->IsMute());
            command->SetNewMute(temp_is_mute);
        });
    }
    // Ends the copy before the refresh below, which would otherwise place the item on the refused
    // row again.
    is_temp_editing = false;
    if (was_editing && !valid) {
        // Back to the model's place.
        RefreshGeometry();
    }
}

}  // namespace vynoa
