#include "view/piano/PenNote.h"

#include <algorithm>
#include <cmath>

#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/SingNoteItem.h"
#include "view/undo/command/NoteChangedCmd.h"
#include "works/bean/note/Note.h"

namespace vynoa {

PenNote::PenNote(PianoState* state, const QPointF& pos) : state(state) {
    PianoScene* scene = state->GetScene();
    scene->clearSelection();
    const int start = SnappedPatternTick(pos.x());
    const int key =
        std::clamp(static_cast<int>(std::floor(state->GetYAxis()->YToPitch(pos.y()))), kLowestPitch, kHighestPitch);
    const int width = state->GetXAxis()->SnapUnitAt(state->TickInSong(start));
    note = std::make_shared<Note>(start, width, key);
    note->SetLyric(QStringLiteral("啦"));
    note->SetPronouncing(QStringLiteral("la"));
    item = new SingNoteItem(state, note, nullptr);
    scene->addItem(item);
    item->setSelected(true);
    item->UpdateGeometry();
    AudioBridge::GetInstance()->PlayPitch(key, false);
}

PenNote::~PenNote() {
    DropItem();
}

int PenNote::SnappedPatternTick(double scene_x) const {
    // The unsnapped tick lies in the pattern, but rounding down to the grid
    // can leave it when the pattern starts off the grid: a note must not
    // begin before the pattern's curves do.
    return std::max(0, state->TickInPattern(state->GetXAxis()->SceneXToSnappedTick(scene_x)));
}

void PenNote::MoveTo(const QPointF& pos, Qt::KeyboardModifiers) {
    if (!item) {
        return;
    }
    const int start = note->GetStart();
    const int unit = state->GetXAxis()->SnapUnitAt(state->TickInSong(start));
    note->SetWidth(std::max(unit, SnappedPatternTick(pos.x()) - start));
    item->UpdateGeometry();
}

void PenNote::AddCommands(QUndoCommand* parent) {
    // The command shows the note on an item of the pattern's.
    DropItem();
    song_start = state->TickInSong(note->GetStart());
    new NoteChangedCmd(state, note, parent);
}

void PenNote::AfterCommit() {
    AudioControl::GetInstance()->SeekByTick(song_start);
}

void PenNote::DropItem() {
    if (!item) {
        return;
    }
    // Through the item, so that the state's count of selected items
    // follows.
    item->setSelected(false);
    if (QGraphicsScene* scene = item->scene()) {
        scene->removeItem(item);
    }
    delete item;
    item = nullptr;
}

}  // namespace vynoa
