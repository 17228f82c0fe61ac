/*
 * Shifts a group of pattern items together. The constructor records where the patterns start, and
 * each pointer move works from those starts and the whole distance since the press, so moves don't
 * add up. A first pass over the items settles one tick delta and one row delta; a second writes
 * them to the edit copies.
 */
#include "view/track/PatternMover.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/track/BasePatternItem.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"

namespace vynoa {

PatternMover::PatternMover(TrackState* state, std::shared_ptr<Pattern> grabbed_pattern, const QPointF& press)
    : state(state), grabbed(std::move(grabbed_pattern)), press(press) {
    press_real_pos.insert(grabbed, grabbed->GetRealPos());
    for (const BasePatternItem* item : state->GetSelectedPatternItems()) {
        press_real_pos.insert(item->GetPattern(), item->GetPattern()->GetRealPos());
    }
}

int PatternMover::PressRealPos(const BasePatternItem* item) const {
    return press_real_pos.value(item->GetPattern(), item->GetPattern()->GetRealPos());
}

// Snaps the audible start, not the real one: real start 100, play offset 50 and delta 37 give 187,
// which a 60-tick grid takes to 180, so the result is 30. The real start itself may go below 0.
int PatternMover::SnapDelta(const BasePatternItem* item, int delta) const {
    const int start = PressRealPos(item) + item->GetPlayPos() + delta;
    const int snapped = std::max(0, state->GetXAxis()->SnapTick(start));
    return snapped - item->GetPlayPos() - PressRealPos(item);
}

void PatternMover::Drag(const QPointF& pos) {
    BasePatternItem* grabbed_item = state->GetPatternItem(grabbed);
    TrackScene* scene = state->GetScene();
    const ScaledXAxis* x_axis = state->GetXAxis();
    const TrackScaleYAxis* y_axis = state->GetYAxis();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // Without tracks the last row would be -1, and std::clamp needs its lower bound no higher than
    // its upper.
    if (!grabbed_item || !scene || !x_axis || !y_axis || !work || work->GetTrackCount() == 0) {
        return;
    }
    QList<BasePatternItem*> selected;
    for (QGraphicsItem* item : scene->selectedItems()) {
        // The cast is unchecked: it relies on the scene's selectable items being pattern items.
        selected.append(static_cast<BasePatternItem*>(item));
    }
    if (!selected.contains(grabbed_item)) {
        selected.prepend(grabbed_item);
    }

    // The smallest snapped delta holds the group: a pattern at tick 0 keeps
    // all of them in place.
    const int raw = x_axis->SceneXToTick(pos.x()) - x_axis->SceneXToTick(press.x());
    int delta = SnapDelta(grabbed_item, raw);
    const int last_row = work->GetTrackCount() - 1;
    int rows = std::clamp(y_axis->YToIndex(pos.y()), 0, last_row) - grabbed_item->GetModelTrackIndex();
    for (BasePatternItem* item : std::as_const(selected)) {
        if (item == grabbed_item) {
            continue;
        }
        const int d = SnapDelta(item, delta);
        if (std::abs(d) < std::abs(delta)) {
            delta = d;
        }
        const int row = item->GetModelTrackIndex();
        // With last row 3 and a shift of 2, an item on row 2 can go down only 1, so the whole
        // group moves 1.
        const int r = std::clamp(row + rows, 0, last_row) - row;
        if (std::abs(r) < std::abs(rows)) {
            rows = r;
        }
    }

    for (BasePatternItem* item : std::as_const(selected)) {
        item->BeginTempEdit();
        item->SetTempTrackIndex(item->GetModelTrackIndex() + rows);
        const int real_pos = PressRealPos(item) + delta;
        item->SetTempRealPos(real_pos);
        if (item->GetPattern()->GetType() == Track::kAudio) {
            // Audio keeps its seconds: its ticks follow from its new start.
            const auto audio = std::static_pointer_cast<AudioPattern>(item->GetPattern());
            const double t0 = work->TickToTime(real_pos);
            // Ticks per second vary with the tempo, so lengths are differences of absolute ticks:
            // with t0 at 10 s, offset 2 s and length 3 s, the window runs from the tick of 12 s to
            // that of 15 s.
            item->SetTempPlayPos(work->TimeToTick(t0 + audio->GetPlayPosTime()) - real_pos);
            const int play_pos = item->GetTempPlayPos();
            item->SetTempPlayDur(work->TimeToTick(t0 + audio->GetPlayPosTime() + audio->GetPlayDurTime()) -
                                 real_pos - play_pos);
            item->SetTempRealDur(work->TimeToTick(t0 + audio->GetRealDurTime()) - real_pos);
        }
        item->RefreshGeometry();
        scene->ExpandWorksDurationWhenNeed(item->GetTempEnd());
    }
}

}  // namespace vynoa
