#include "view/track/PatternResizer.h"

#include <algorithm>

#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/track/BasePatternItem.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"

namespace vynoa {

void PatternResizer::SelectOnly(BasePatternItem* item) {
    // With the piano roll's following off while the selection is empty, it
    // follows to this item and never to nothing.
    state->SetPianoFollow(false);
    if (TrackScene* scene = state->GetScene()) {
        scene->clearSelection();
    }
    state->SetPianoFollow(true);
    item->setSelected(true);
}

void PatternResizer::DragStart(const QPointF& pointer, BasePatternItem* item) {
    const ScaledXAxis* x_axis = state->GetXAxis();
    if (!x_axis) {
        return;
    }
    SelectOnly(item);
    const std::shared_ptr<Pattern> pattern = item->GetPattern();
    const int tick = x_axis->SnapTick(x_axis->SceneXToTick(pointer.x()));
    // Not before the real start (a cut is taken back, nothing is added in
    // front), nor before tick 0.
    int pos = std::max(0, tick - item->GetRealPos());
    if (item->GetRealPos() + pos < 0) {
        pos = -pattern->GetRealPos();
    }
    const int shift = pos - item->GetPlayPos();
    int dur = std::min(pattern->GetRealDur(), item->GetPlayDur() - shift);
    item->BeginTempEdit();
    if (dur < kMinTicks) {
        // The shortest window keeps its end.
        pos = item->GetTempEnd() - kMinTicks - item->GetRealPos();
        dur = kMinTicks;
    }
    item->SetTempPlayPos(pos);
    item->SetTempPlayDur(dur);
    item->RefreshGeometry();
}

void PatternResizer::DragEnd(const QPointF& pointer, BasePatternItem* item) {
    const ScaledXAxis* x_axis = state->GetXAxis();
    if (!x_axis) {
        return;
    }
    SelectOnly(item);
    const std::shared_ptr<Pattern> pattern = item->GetPattern();
    int dur = std::max(kMinTicks, x_axis->SnapTick(x_axis->SceneXToTick(pointer.x())) - item->GetPlayStart());
    if (pattern->GetType() == Track::kAudio) {
        // Audio cannot be extended past its end.
        const auto audio = std::static_pointer_cast<AudioPattern>(pattern);
        if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
            dur = std::min(dur, work->TimeToTick(audio->GetStartTime() + audio->GetRealDurTime()) -
                                    item->GetPlayStart());
        }
    }
    item->BeginTempEdit();
    item->SetTempPlayDur(dur);
    item->RefreshGeometry();
    if (TrackScene* scene = state->GetScene()) {
        scene->ExpandWorksDurationWhenNeed(item->GetTempEnd());
    }
}

}  // namespace vynoa
