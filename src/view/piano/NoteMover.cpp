/*
 * Shifts the edit copies of the selected notes by one common number of ticks and keys, so their
 * spacing survives. Drag turns the pointer into a shift; MoveBy fits and applies it. Shifts count
 * from the stored notes, so repeated moves do not add up.
 */
#include "view/piano/NoteMover.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "models/audio/AudioBridge.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoState.h"
#include "view/piano/SingNoteItem.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

void NoteMover::Drag(const QPointF& pos, const QPointF& press, SingNoteItem* item) {
    ScaledXAxis* x = state->GetXAxis();
    const int dt = x->SceneXToTick(pos.x()) - x->SceneXToTick(press.x());
    const int row = static_cast<int>(std::floor(state->GetYAxis()->YToPitch(pos.y())));
    const int dk = row - item->GetNote()->GetKey();
    MoveBy(SnapDelta(item, dt), dk, true, nullptr);
}

void NoteMover::MoveBy(int ticks, int keys, bool snap, SingNoteItem* lead) {
    const QList<SingNoteItem*> items = state->SelectedNoteItems();
    if (items.isEmpty()) {
        return;
    }
    if (snap) {
        int d = ticks;
        // The smallest snapped shift wins: from 100, results of 120 and then 90 leave 90, and the
        // next note is tried with 90.
        for (SingNoteItem* item : items) {
            const int e = SnapDelta(item, d);
            if (std::abs(e) < std::abs(d)) {
                d = e;
            }
        }
        ticks = d;
    }
    for (const SingNoteItem* item : items) {
        const int key = item->GetNote()->GetKey();
        // One note near the limit holds all back: 2 keys below kHighestPitch, a shift of 5 becomes
        // 2 for every note.
        const int e = std::clamp(key + keys, kLowestPitch, kHighestPitch) - key;
        if (std::abs(e) < std::abs(keys)) {
            keys = e;
        }
    }
    for (SingNoteItem* item : items) {
        const std::shared_ptr<Note>& note = item->GetNote();
        item->BeginTempEdit();
        item->SetEditStart(note->GetStart() + ticks);
        item->SetEditKey(note->GetKey() + keys);
        item->UpdateGeometry();
    }
    const SingNoteItem* previewed = lead ? lead : items.first();
    AudioBridge::GetInstance()->PlayPitch(previewed->EditKey(), true);
}

int NoteMover::SnapDelta(SingNoteItem* item, int ticks) const {
    const int pos = state->GetPattern() ? state->GetPattern()->GetRealPos() : 0;
    const int start = item->GetNote()->GetStart();
    // Snaps with the pattern's position added, then keeps the start at 0 or later: with pos 480,
    // start 100 and a snapped 380, the shift is -100.
    return std::max(0, state->GetXAxis()->SnapTick(pos + start + ticks) - pos) - start;
}

}  // namespace vynoa
