/*
 * Draws what a singing pattern's block contains and turns a double-click on it into a jump of the
 * piano roll. PaintContent draws the notes first, then the rendering strip over the block's bottom
 * edge. Both place ticks by subtracting the scene x of tick 0, so they depend on the axis that
 * PaintContent checks before calling them. The notes are offset by the item's own play position
 * and the strip by the model's, so the two can differ during a head cut.
 */
#include "view/track/SingPatternItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <climits>
#include <cmath>

#include "models/audio/AudioControl.h"
#include "models/module/PianoModuleService.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/track/TrackState.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/PatternTrack.h"

namespace vynoa {

namespace {
const QColor kMutedColor(0x53, 0x56, 0x59);
}  // namespace

SingPatternItem::SingPatternItem(TrackState* state, std::shared_ptr<PatternTrack> track,
                                 std::shared_ptr<Pattern> pattern, QGraphicsItem* parent)
    : BasePatternItem(state, std::move(track), std::move(pattern), parent) {}

// The cast is unchecked: the constructor accepts any Pattern, so whoever builds this item must
// hand it a singing one.
std::shared_ptr<SingPattern> SingPatternItem::GetSingPattern() const {
    return std::static_pointer_cast<SingPattern>(GetPattern());
}

void SingPatternItem::PaintContent(const QRectF& body, QPainter* painter, const QStyleOptionGraphicsItem* option,
                                   QWidget* /*widget*/, bool is_mute) {
    // PaintNotes and PaintRenderingStrip use the axis without a test of their own.
    if (!track_state->GetXAxis()) {
        return;
    }
    // Without an option the whole body counts as exposed, so no note inside it is skipped.
    PaintNotes(body, option ? option->exposedRect : body, painter, is_mute);
    if (!is_mute && AudioControl::GetInstance()->IsPassFinished()) {
        PaintRenderingStrip(body, painter);
    }
}

void SingPatternItem::PaintNotes(const QRectF& body, const QRectF& exposed, QPainter* painter, bool is_mute) const {
    const std::shared_ptr<SingPattern> sing = GetSingPattern();
    const QList<std::shared_ptr<Note>>& notes = sing->GetNotes();
    if (notes.isEmpty()) {
        return;
    }
    const ScaledXAxis* x_axis = track_state->GetXAxis();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setClipRect(body, Qt::ReplaceClip);
    // Starting values that any key from 0 up replaces. An empty list has already returned, so the
    // range below is at least 1 and never divides by zero.
    int hi = -1;
    int lo = INT_MAX;
    for (const std::shared_ptr<Note>& note : notes) {
        hi = std::max(hi, note->GetKey());
        lo = std::min(lo, note->GetKey());
    }
    const int range = hi - lo + 1;
    // Leaves 4 pixels free above and below the rows. Keys 60 to 71 in a body 60 pixels high give
    // 52 / 12, about 4.33 pixels a row.
    double cell = (body.height() - 8.0) / range;
    if (cell > kMaxCell) {
        // A short range sits in the middle of the block.
        cell = kMaxCell;
        // Keys 60 to 63 in the same body would give 13 pixels a row; cut to 5, the four rows take
        // 20 and move down by (60 - 20) * 0.5 = 20.
        painter->translate(0.0, (body.height() - range * kMaxCell) * 0.5);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(is_mute ? kMutedColor : QColor(GetTrack()->GetColor()));
    painter->setOpacity(1.0);
    const double origin = x_axis->TickToSceneX(0);
    // Whole pixels, as the rectangles are not antialiased: a row of 4.33 draws 4 high. A very wide
    // key range still gets 1 pixel, so its notes don't vanish.
    const double height = cell >= 1.0 ? std::floor(cell) : 1.0;
    const int play_pos = GetPlayPos();
    // Only the notes across the exposed columns (a pixel more on each side
    // for the rounding of an aliased rectangle): the rest would be clipped.
    const double shown_left = exposed.left() - 1.0;
    const double shown_right = exposed.right() + 1.0;
    for (const std::shared_ptr<Note>& note : notes) {
        // Ticks from the window's left edge: a note at 960 under a play position of 480 lands at
        // 480. It is negative for a note that starts before the window, whose hidden part the clip
        // removes.
        const int rel = note->GetStart() - play_pos;
        const double x0 = x_axis->TickToSceneX(rel) - origin;
        // Skips instead of ending the loop, so the notes need not be sorted by start.
        if (x0 > shown_right) {
            continue;
        }
        const double width = std::max(1.0, x_axis->TickToSceneX(rel + note->GetWidth()) - origin - x0);
        if (x0 + width < shown_left) {
            continue;
        }
        painter->drawRect(QRectF(x0, body.top() + (hi - note->GetKey()) * cell + 4.0, width, height));
    }
    painter->restore();
}

void SingPatternItem::PaintRenderingStrip(const QRectF& body, QPainter* painter) const {
    const std::shared_ptr<SingPattern> sing = GetSingPattern();
    const QMap<quint64, SingPattern::FragmentInfo> fragments = sing->GetFragmentInfos();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (fragments.isEmpty() || !work) {
        return;
    }
    const ScaledXAxis* x_axis = track_state->GetXAxis();
    painter->save();
    painter->setClipRect(body, Qt::ReplaceClip);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setOpacity(0.3);
    painter->setPen(Qt::NoPen);
    // The model's window: the strip shows what was rendered, not the edit.
    const int real_pos = sing->GetRealPos();
    const int play_pos = sing->GetPlayPos();
    // Fragment times count from the pattern's real start. Adding this gives a time in the work,
    // which TimeToTick can convert; subtracting both positions then gives a tick in the window.
    // With a real position of 1920 and a play position of 480, a fragment starting at tick 2880 is
    // drawn from 480.
    const double r0 = work->TickToTime(real_pos);
    const double origin = x_axis->TickToSceneX(0);
    for (const SingPattern::FragmentInfo& fragment : fragments) {
        const int x0 = std::max(0, work->TimeToTick(r0 + fragment.start) - real_pos - play_pos);
        const int x1 = std::min(sing->GetPlayDur(), work->TimeToTick(r0 + fragment.end) - real_pos - play_pos);
        painter->setBrush(fragment.done ? Qt::white : Qt::black);
        const double left = x_axis->TickToSceneX(x0) - origin;
        const double right = x_axis->TickToSceneX(x1) - origin;
        painter->drawRect(QRectF(left, body.bottom() - kStripHeight, right - left, kStripHeight));
    }
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->restore();
}

void SingPatternItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    BasePatternItem::mouseDoubleClickEvent(event);
    // The click's height between the 4 pixel margins: 0 at the top row and 1 at the lower margin.
    // In a block 60 pixels high, y = 30 gives 26 / 52 = 0.5.
    const double f = std::max(0.0, event->pos().y() - 4.0) / (boundingRect().height() - 8.0);
    const std::shared_ptr<SingPattern> sing = GetSingPattern();
    double pitch = 0.0;
    if (sing->GetNoteCount() == 0) {
        // With no notes to scale by, the block spans all pitches, from kHighestPitch at the top
        // down to 0.
        pitch = kHighestPitch - kHighestPitch * f;
    } else {
        int hi = 0;
        int lo = kHighestPitch;
        for (const std::shared_ptr<Note>& note : sing->GetNotes()) {
            hi = std::max(hi, note->GetKey());
            lo = std::min(lo, note->GetKey());
        }
        // The top of the block is the highest note, the bottom the lowest.
        pitch = lo + (hi - lo) * (1.0 - f);
    }
    const ScaledXAxis* x_axis = track_state->GetXAxis();
    // Taken from the scene position, so the tick lies on the track view's timeline and is not
    // counted from the pattern's start.
    const int tick = x_axis ? x_axis->SceneXToTick(event->scenePos().x()) : 0;
    emit PianoModuleService::GetInstance()->JumpPatternViewPort(tick, pitch);
}

}  // namespace vynoa
