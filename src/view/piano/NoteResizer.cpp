/*
 * Turns a pointer position into a new start, width, consonant or breath length for one note,
 * written to the edit copy of its item. A drag first narrows a multiple selection to that note,
 * converts the scene x to a pattern tick, calls BeginTempEdit, sets the values and refreshes the
 * item's geometry. The edge drags use snapped ticks and refuse a bad result, while the handle
 * drags use raw ticks and clamp through HandleLength. Nothing is committed here.
 */
#include "view/piano/NoteResizer.h"

#include <QGraphicsScene>

#include <algorithm>

#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoState.h"
#include "view/piano/SingNoteItem.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {
constexpr double kConsonantCapSeconds = 1.0;
constexpr double kBreathCapSeconds = 0.8;
}  // namespace

void NoteResizer::SelectOnly(SingNoteItem* item) const {
    QGraphicsScene* scene = item->scene();
    if (scene && scene->selectedItems().size() > 1) {
        scene->clearSelection();
        item->setSelected(true);
    }
}

void NoteResizer::DragStart(const QPointF& pos, SingNoteItem* item) {
    SelectOnly(item);
    const int tick = state->TickInPattern(state->GetXAxis()->SceneXToSnappedTick(pos.x()));
    const int delta = tick - item->Start();
    item->BeginTempEdit();
    const int start = item->Start();
    const int width = item->Width();
    // A start before the pattern or a width of 14 or less is refused. With start 200 and width
    // 100, tick 285 leaves width 15 and is taken; tick 286 leaves 14 and is not.
    if ((delta < 0 && start + delta < 0) || (delta >= 0 && width - delta <= kMaxRefusedWidth)) {
        return;
    }
    item->SetEditStart(start + delta);
    item->SetEditWidth(width - delta);
    item->UpdateGeometry();
}

void NoteResizer::DragEnd(const QPointF& pos, SingNoteItem* item) {
    SelectOnly(item);
    const int tick = state->TickInPattern(state->GetXAxis()->SceneXToSnappedTick(pos.x()));
    const int width = tick - item->Start();
    item->BeginTempEdit();
    if (width > kMaxRefusedWidth) {
        item->SetEditWidth(width);
        item->UpdateGeometry();
    }
}

int NoteResizer::HandleLength(const QPointF& pos, SingNoteItem* item, double cap_seconds) const {
    const int tick = state->TickInPattern(state->GetXAxis()->SceneXToTick(pos.x()));
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const int cap = work ? work->TimeToTick(cap_seconds) : 0;
    // With a cap of 960 and a start of 1000, tick 700 gives 300, tick 0 gives 960 and tick 1100
    // gives 1. Without an open work the cap is 0, so the result is 1.
    const int length = std::min(cap, item->Start() - tick);
    return length <= 0 ? 1 : length;
}

void NoteResizer::DragConsonant(const QPointF& pos, SingNoteItem* item) {
    SelectOnly(item);
    const int length = HandleLength(pos, item, kConsonantCapSeconds);
    item->BeginTempEdit();
    item->SetEditConsonantLen(length);
    item->UpdateGeometry();
}

void NoteResizer::DragBreath(const QPointF& pos, SingNoteItem* item) {
    SelectOnly(item);
    const int length = HandleLength(pos, item, kBreathCapSeconds);
    item->BeginTempEdit();
    item->SetEditSpLen(length);
    item->UpdateGeometry();
}

}  // namespace vynoa
