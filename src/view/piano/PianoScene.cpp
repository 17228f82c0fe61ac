/*
 * Routes mouse input on the piano grid and paints what lies behind and in front of the notes. A
 * press picks its receiver from the current mode: the pitch line editor, the lyric edit mode, the
 * note items or a new pen note. Moves and the release then follow that choice through
 * pass_through, the editor's stroke or the gesture running in the state's host. The painting keeps
 * nothing of its own and reads the open pattern, the work and the axes each time, so a change
 * shows only after a repaint.
 */
#include "view/piano/PianoScene.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/TextEditItem.h"
#include "view/piano/PianoState.h"
#include "view/piano/PixelSpace.h"
#include "view/piano/PenNote.h"
#include "view/piano/PianoRollWidget.h"
#include "view/piano/PitchLineEditor.h"
#include "view/piano/SingNoteItem.h"
#include "view/undo/GestureHost.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

namespace {
constexpr int kHighestShadedFrom = 96;  // keys 96 and above are shaded
constexpr int kLowestUnshaded = 24;     // keys 23 and below are shaded
constexpr double kNearConsonant = 4.0;  // pixels
}  // namespace

// The state must not be null: its axes are read before the body runs.
PianoScene::PianoScene(PianoState* state, QObject* parent)
    : VNGraphicsScene(state->GetXAxis(), parent),
      state(state),
      y_axis(state->GetYAxis()),
      pitch_line(new PitchLineEditor(state, this)) {
    state->SetScene(this);
    // Unlike the track view's, this scene keeps Qt's item index: a pattern
    // holds tens of thousands of notes, and without the index every paint
    // and every item taken out of the scene walks all of them, while a
    // gesture changes only a few.
    setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    // Lets painting that depends on the edit mode follow it at once.
    connect(EditWordManager::GetInstance(), &EditWordManager::EditModeChanged, this, [this] { update(); });
    SyncSceneRect();
}

PianoScene::~PianoScene() = default;

double PianoScene::SceneHeight() {
    // The rows' height, the same at every key height (the view scales them).
    return kPitchCount * PianoScaleYAxis::kUnitSize;
}

// Only x counts; the row is not checked. A pattern at tick 480 lasting 960 takes ticks 480 to
// 1440.
bool PianoScene::IsInPattern(QPointF pos) const {
    const std::shared_ptr<SingPattern>& pattern = state->GetPattern();
    ScaledXAxis* x = x_axis();
    if (!pattern || !x) {
        return false;
    }
    const int tick = x->SceneXToTick(pos.x());
    return pattern->GetRealPos() <= tick && tick <= pattern->GetRealPos() + pattern->GetRealDur();
}

bool PianoScene::IsNearConsonantLine(QGraphicsSceneMouseEvent* event) const {
    if (!state->IsPhonemeMode()) {
        return false;
    }
    // Descending order puts the topmost item first, and only that one is looked at: a note beneath
    // another item does not count.
    const QList<QGraphicsItem*> hit = items(event->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder);
    const auto* item = hit.isEmpty() ? nullptr : dynamic_cast<const SingNoteItem*>(hit.first());
    if (!item) {
        return false;
    }
    // The rectangle is in the item's own coordinates and the event in the scene's, so the edge is
    // mapped before comparing. A line at x 100 is near for 103.5 but not for 104.
    const double left = item->mapToScene(item->ConsonantRect().topLeft()).x();
    return std::abs(left - event->scenePos().x()) < kNearConsonant;
}

bool PianoScene::IsPenTool() const {
    return MenuEditObj::GetInstance()->GetTool(MenuEditObj::kNoteKind) == kToolPen;
}

// Asked for presses and double-clicks only. Moves and releases do not ask it, so a gesture already
// begun can still be ended.
bool PianoScene::MayEdit() const {
    return state->Gestures()->CanBegin() && state->HasPattern();
}

// The cast gives null both when nothing runs and when the running gesture is of another kind. The
// host owns the pen, so the pointer must not be kept.
PenNote* PianoScene::DrawingPen() const {
    return dynamic_cast<PenNote*>(state->Gestures()->Running());
}

SingNoteItem* PianoScene::DrawingItem() const {
    const PenNote* pen = DrawingPen();
    return pen ? pen->Item() : nullptr;
}

void PianoScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (!MayEdit()) {
        return;
    }
    // A gesture whose release never came ends here: this press starts clean.
    // A second button pressed while the left one is held belongs to the
    // running gesture (a right click deletes the anchor being dragged).
    const bool chord = event->button() != Qt::LeftButton && (event->buttons() & Qt::LeftButton);
    // A right press on its own aborts what is left over; a right press with the left button held
    // does not.
    if (!chord) {
        state->Gestures()->Abort();
    }
    const QPointF pos = event->scenePos();
    if (state->IsPitchMode()) {
        // Outside the pattern a press counts only where the editor claims the spot.
        if (!IsInPattern(pos) && !pitch_line->TakesPressAt(pos)) {
            return;
        }
        if (IsNearConsonantLine(event)) {
            // The note item starts a consonant drag.
            pass_through = true;
            QGraphicsScene::mousePressEvent(event);
        } else {
            pitch_line->MousePress(event);
            // A press the editor did not take up stays unaccepted, which leaves it to
            // QGraphicsView's own handling.
            event->setAccepted(pitch_line->IsStroking() || pitch_line->IsAnchorPressing());
        }
        return;
    }
    EditWordManager* words = EditWordManager::GetInstance();
    if (words->IsEditMode()) {
        // A lyric or pronunciation box takes the editor; any other press,
        // the editor itself included, ends the edit mode and does nothing
        // else.
        const QList<QGraphicsItem*> hit = items(pos, Qt::IntersectsItemShape, Qt::DescendingOrder);
        if (auto* text = hit.isEmpty() ? nullptr : dynamic_cast<TextEditItem*>(hit.first())) {
            words->StartEdit(text);
        } else {
            words->SetEditMode(false);
        }
        return;
    }
    // The items get the press first. What follows is only for a left press on empty space inside
    // the pattern.
    QGraphicsScene::mousePressEvent(event);
    if (!IsInPattern(pos) || event->button() != Qt::LeftButton ||
        !items(pos, Qt::IntersectsItemShape, Qt::DescendingOrder).isEmpty()) {
        return;
    }
    // Happens with any tool: pressing empty space drops the breath focus, and the pen may start a
    // note with the same press.
    if (state->GetBreathFocusNote()) {
        state->SetBreathFocusNote(nullptr);
        update();
    }
    if (IsPenTool()) {
        // The position is captured by value, so the factory does not depend on the event. From
        // here on DrawingPen finds the note through the host.
        state->Gestures()->Begin([this, pos] { return std::make_unique<PenNote>(state, pos); });
    }
}

void PianoScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    if (!state->HasPattern()) {
        return;
    }
    if (state->IsPitchMode()) {
        // The items get the move during a consonant drag and when hovering near a consonant line.
        // A stroke that crosses such a line stays with the editor, since stroking is tested first.
        if (pass_through || (!pitch_line->IsStroking() && IsNearConsonantLine(event))) {
            QGraphicsScene::mouseMoveEvent(event);
        } else {
            pitch_line->MouseMove(event);
        }
        return;
    }
    QGraphicsScene::mouseMoveEvent(event);
    // Only a pen note is moved from here; for other gestures nothing more is done.
    if (DrawingPen()) {
        state->Gestures()->MoveTo(event->scenePos(), event->modifiers());
    }
}

void PianoScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    // Comes first so that the item holding the mouse sees its release before the flag and the
    // selection are cleared.
    QGraphicsScene::mouseReleaseEvent(event);
    if (pass_through) {
        pass_through = false;
        // In pitch mode the press went to the items only for the consonant, so a selection it may
        // have left is dropped.
        clearSelection();
    }
    if (DrawingPen()) {
        // One step "添加音符" (the host restores when the step is refused);
        // in pitch mode the note is dropped.
        state->IsPitchMode() ? state->Gestures()->Abort() : state->Gestures()->Finish();
    }
    // The second test covers a stroke still running after pitch mode was left.
    if (state->IsPitchMode() || pitch_line->IsStroking()) {
        // A stroke always ends; the editor asks the gate itself.
        pitch_line->MouseRelease(event);
    }
}

// Qt sends the second press of a double-click here and not to mousePressEvent, so neither the
// abort nor the pen start runs for it.
void PianoScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    if (MayEdit() && !state->IsPitchMode() && !EditWordManager::GetInstance()->IsEditMode()) {
        QGraphicsScene::mouseDoubleClickEvent(event);
    }
}

void PianoScene::drawBackground(QPainter* painter, const QRectF& rect) {
    // Rows in scene units, the octave lines a pixel high at every key height.
    const double kh = PianoScaleYAxis::kUnitSize;
    // One screen pixel in scene units, so the lines keep their thickness when the view scales the
    // rows.
    const double pixel = y_axis->PixelsToSceneY(1.0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(rect, QColor(0x1C, 0x1F, 0x22));
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0x16, 0x18, 0x1A));
    painter->setOpacity(0.5);
    for (int key = kLowestPitch; key <= kHighestPitch; ++key) {
        // The y of a pitch is its row's lower edge; the row reaches one unit up from it. Rows
        // outside the exposed rectangle are skipped.
        const double bottom = y_axis->PitchToY(key);
        if (PianoRollWidget::IsBlackKey(key) && bottom >= rect.top() && bottom - kh <= rect.bottom()) {
            painter->drawRect(QRectF(rect.left(), bottom - kh, rect.width(), kh));
        }
    }
    painter->setBrush(Qt::black);
    painter->setOpacity(0.36);
    const QRectF scene = sceneRect();
    // Two lines per octave, under its first key and under the sixth. With rows counted from a C
    // these are the B/C and E/F borders, where two white rows meet without a change of shade. Half
    // a pixel up centres the line on the border.
    for (int key = kLowestPitch; key <= kHighestPitch; key += 12) {
        painter->drawRect(QRectF(scene.left(), y_axis->PitchToY(key) - pixel / 2, scene.width(), pixel));
        painter->drawRect(QRectF(scene.left(), y_axis->PitchToY(key + 5) - pixel / 2, scene.width(), pixel));
    }
    painter->setOpacity(1.0);
    DrawOtherPatterns(painter, rect);
    painter->restore();
    // The base paints after the restore, with the painter as it came in, and so on top of the rows
    // and the other patterns.
    VNGraphicsScene::drawBackground(painter, rect);
}

// Leaves pen, brush, opacity and antialiasing changed, so the caller has to save and restore the
// painter around it. The open pattern is left out because its notes are items of the scene.
void PianoScene::DrawOtherPatterns(QPainter* painter, const QRectF& rect) const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    ScaledXAxis* x = x_axis();
    if (!work || !x) {
        return;
    }
    // Bars 3 pixels high through the rows' middle, drawn in screen pixels
    // (Qt's fast path for rectangles, see PixelSpace).
    constexpr double kBar = 3.0;
    const PixelSpace pixels(painter, QPointF(0, 0), y_axis->PixelsToSceneY(1.0));
    const int first_tick = x->SceneXToTick(rect.left());
    const int last_tick = x->SceneXToTick(rect.right());
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setOpacity(0.38);
    for (const std::shared_ptr<Track>& track : work->GetTracks()) {
        const auto sing_track = std::dynamic_pointer_cast<SingTrack>(track);
        if (!sing_track) {
            continue;
        }
        painter->setBrush(QColor(sing_track->GetColor()));
        for (const std::shared_ptr<Pattern>& item : sing_track->GetPatterns()) {
            const auto sing = std::dynamic_pointer_cast<SingPattern>(item);
            if (!sing || sing == state->GetPattern()) {
                continue;
            }
            const int pos = sing->GetRealPos();
            for (const std::shared_ptr<Note>& note : sing->GetNotes()) {
                // Note starts count from the pattern's real position: start 100 and width 240 in a
                // pattern at 1920 span ticks 2020 to 2260, skipped when the exposed part ends at
                // 2000.
                const int start = pos + note->GetStart();
                const int end = start + note->GetWidth();
                if (end < first_tick || start > last_tick) {
                    continue;
                }
                const QPointF middle =
                    pixels.Map(QPointF(x->TickToSceneX(start), PianoScaleYAxis::PitchToY(note->GetKey() + 0.5)));
                // The width goes through the position conversion, which holds only while tick 0
                // lies at scene x 0. It is used unmapped, so scene x has to be in pixels already.
                painter->drawRect(QRectF(middle.x(), middle.y() - kBar / 2, x->TickToSceneX(note->GetWidth()), kBar));
            }
        }
    }
}

// The shading comes after the pitch line and so darkens it as well outside the pattern.
void PianoScene::drawForeground(QPainter* painter, const QRectF& rect) {
    VNGraphicsScene::drawForeground(painter, rect);
    pitch_line->Paint(painter, rect);
    const QRectF scene = sceneRect();
    // The lower edge of row 96 is the upper edge of row 95, so shading down to it leaves 95 clear;
    // likewise the edge of 24 below.
    const double top96 = y_axis->PitchToY(kHighestShadedFrom);
    const double bottom24 = y_axis->PitchToY(kLowestUnshaded);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    painter->setOpacity(0.24);
    painter->drawRect(QRectF(rect.left(), scene.top(), rect.width(), top96 - scene.top()));
    painter->drawRect(QRectF(rect.left(), bottom24, rect.width(), scene.bottom() - bottom24));
    const std::shared_ptr<SingPattern>& pattern = state->GetPattern();
    ScaledXAxis* x = x_axis();
    if (pattern && x) {
        const double band_top = top96;
        const double band_height = bottom24 - top96;
        // Play position and duration count from the real start. With real 1920 + 1920 and play 480
        // + 960, the pattern spans 1920 to 3840 and its played part 2400 to 3360.
        const int pos = pattern->GetRealPos();
        const double h = x->TickToSceneX(pos);
        const double l = x->TickToSceneX(pos + pattern->GetRealDur());
        const double u = x->TickToSceneX(pos + pattern->GetPlayPos());
        const double w = x->TickToSceneX(pos + pattern->GetPlayPos() + pattern->GetPlayDur());
        // The side bands keep to rows 24 to 95, since the rows beyond are shaded already and would
        // turn darker still.
        if (h > rect.left()) {
            painter->drawRect(QRectF(rect.left(), band_top, h - rect.left(), band_height));
        }
        if (l < rect.right()) {
            painter->drawRect(QRectF(l, band_top, rect.right() - l, band_height));
        }
        painter->setOpacity(0.12);
        // The unplayed lead-in and tail inside the pattern get half the shade. Nothing is drawn
        // when the played part starts or ends with the pattern.
        if (u > rect.left() && u > h) {
            painter->drawRect(QRectF(h, band_top, u - h, band_height));
        }
        if (w < rect.right() && w < l) {
            painter->drawRect(QRectF(w, band_top, l - w, band_height));
        }
        painter->setOpacity(0.4);
        const std::shared_ptr<SingTrack>& track = state->GetTrack();
        painter->setBrush(QColor(track ? track->GetColor() : QStringLiteral("#FFFFFF")));
        // Half a unit to the left centres the line on the edge of the played part.
        painter->drawRect(QRectF(u - 0.5, band_top, 1, band_height));
        painter->drawRect(QRectF(w - 0.5, band_top, 1, band_height));
    } else if (!pattern) {
        painter->setOpacity(0.3);
        painter->drawRect(rect);
    }
    painter->restore();
}

}  // namespace vynoa
