#include "view/undo/NotePaste.h"

#include <algorithm>
#include <utility>

#include "models/audio/AudioControl.h"
#include "view/undo/ClipContent.h"
#include "view/undo/EditStep.h"
#include "view/undo/NoteClipView.h"
#include "view/undo/VNClipBoard.h"
#include "view/undo/command/NoteChangedCmd.h"
#include "view/undo/command/params/SegmentCommand.h"
#include "works/bean/DeepCopy.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

bool NotePaste::Paste(const ClipContent& clip, NoteClipView* view, bool clone) {
    const auto* content = std::get_if<ClipContent::NoteContent>(&clip.Get());
    if (!view || clip.Type() != static_cast<int>(VNClipBoard::FocusType::Piano) || !content ||
        content->notes.isEmpty()) {
        return false;
    }
    const std::shared_ptr<SingPattern> pattern = view->OpenPattern();
    if (!pattern) {
        return false;
    }
    const int cursor = view->TickInPattern(AudioControl::GetInstance()->play_pos_tick());
    if (cursor < 0 || cursor > pattern->GetRealDur()) {
        return false;
    }
    EditStep step(clone ? QStringLiteral("克隆音符") : QStringLiteral("粘贴音符"), view->StepPush());
    if (!step.Open()) {
        return false;
    }
    view->ClearNoteSelection();
    const int first = content->notes.first()->GetStart();
    int end = first;
    for (const std::shared_ptr<Note>& note : content->notes) {
        end = std::max(end, note->EndTick());
    }
    // A clone follows the copied group at once; a paste puts the first note
    // on the cursor.
    const int offset = clone ? end - first : cursor - first;
    // The note that ends last goes first: it lengthens the pattern once for
    // all when the group reaches past its end (and its undo, the last one,
    // gives the length back). The step sorts the notes afterwards.
    QList<std::shared_ptr<Note>> ordered = content->notes;
    const auto latest = std::max_element(ordered.begin(), ordered.end(),
                                         [](const std::shared_ptr<Note>& a, const std::shared_ptr<Note>& b) {
                                             return a->EndTick() < b->EndTick();
                                         });
    std::rotate(ordered.begin(), latest, latest + 1);
    for (const std::shared_ptr<Note>& note : std::as_const(ordered)) {
        std::shared_ptr<Note> copy = vynoa::CopyNote(*note);
        copy->SetStart(copy->GetStart() + offset);
        // Added as it is: overlaps show as note statuses.
        new NoteChangedCmd(view, std::move(copy), step.Parent());
    }
    // The stretch the curves land on, as it is before any pasted note has
    // lengthened the pattern (the whole curve container, its last tick too):
    // undo writes it back before the notes' undo shortens the pattern again.
    const int start = first + offset;
    const int length = content->curves ? content->curves->Size() : 0;
    std::shared_ptr<CurveContainer> old_segment = pattern->GetCurves()->GetSegment(start, length);
    if (!old_segment) {
        old_segment = std::make_shared<CurveContainer>();
    }
    auto new_segment = content->curves ? std::make_shared<CurveContainer>(*content->curves)
                                       : std::make_shared<CurveContainer>();
    new SegmentCommand(pattern, std::move(old_segment), std::move(new_segment), start, step.Parent());
    step.Commit();
    return true;
}

bool NotePaste::Split(NoteClipView* view) {
    if (!view || !view->OpenPattern()) {
        return false;
    }
    const int cursor = view->TickInPattern(AudioControl::GetInstance()->play_pos_tick());
    std::shared_ptr<Note> split;
    for (const std::shared_ptr<Note>& note : view->SelectedNotesInSceneOrder()) {
        if (note && note->GetStart() < cursor && cursor < note->EndTick()) {
            split = note;
            break;
        }
    }
    if (!split) {
        return false;
    }
    EditStep step(QStringLiteral("分割音符"), view->StepPush());
    if (!step.Open()) {
        return false;
    }
    view->ClearNoteSelection();
    // The second part continues the syllable: same key, consonant, breath
    // and vibrato.
    std::shared_ptr<Note> second = vynoa::CopyNote(*split);
    second->SetStart(cursor);
    second->SetWidth(split->EndTick() - cursor);
    second->SetLyric(QStringLiteral("-"));
    second->SetPronouncing(QStringLiteral("-"));
    new NoteChangedCmd(view, std::move(second), step.Parent());
    // The first part ends at the cursor.
    view->EditNoteEnd(split, cursor);
    view->AddNoteEdits(false, step.Parent());
    step.Commit();
    return true;
}

}  // namespace vynoa
