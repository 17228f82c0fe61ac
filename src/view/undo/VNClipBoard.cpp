/*
 * Turns edit requests into one signal for the focused view and holds the copied content that
 * pasting reads. A slot works out its gate from the focus type together with a selection probe,
 * the content type or the rendering gate, and EmitIf sends ExcuteOperate only when that gate
 * holds. The copy, paste and split calls further down ask no gate: they hand their arguments to
 * content_, NotePaste or PatternPaste and pass any answer back unchanged.
 */
#include "view/undo/VNClipBoard.h"

#include <QDebug>

#include <utility>

#include "models/log/AppLogLine.h"
#include "view/common/BorrowedFocus.h"
#include "view/undo/EditStep.h"
#include "view/undo/NotePaste.h"
#include "view/undo/PatternPaste.h"
#include "works/bean/DeepCopy.h"

namespace vynoa {

VNClipBoard::VNClipBoard() = default;

void VNClipBoard::set_focus_type(int focus_type) {
    focus_type_ = static_cast<FocusType>(focus_type);
    // The field is written before either signal, so a listener that asks the gates in response
    // already gets answers for the new focus.
    emit FocusChanged(focus_type_);
    emit RefreshOperateCanUse();
    qDebug().noquote() << APP_LOG_LINE("LOG_CAT_WORK", QStringLiteral("vn clip change focus: %1").arg(focus_type));
}

void VNClipBoard::ViewFocusOut(const QFocusEvent& event) {
    if (!IsFocusBorrowed(event)) {
        // Going through set_focus_type emits the same two signals as gaining focus; with None
        // every gate fails, even if a selection remains.
        set_focus_type(static_cast<int>(FocusType::None));
    }
}

bool VNClipBoard::Ask(const std::function<bool()>& probe) {
    // Calling an empty std::function throws, so the probe is tested first.
    return probe && probe();
}

bool VNClipBoard::FocusedSelection() const {
    switch (focus_type_) {
        case FocusType::TrackList:
            return Ask(track_selection_);
        case FocusType::TrackView:
            return Ask(pattern_selection_);
        case FocusType::Piano:
            return Ask(note_selection_);
        default:
            return false;
    }
}

bool VNClipBoard::HasSelection() const {
    return EditStep::GateOpen() && FocusedSelection();
}

bool VNClipBoard::CanPaste() const {
    const int content_type = content_.Type();
    // With nothing copied and no focus both types are 0 and compare equal; the lower bound of 1
    // keeps that case from passing. Tracks copied (1) with the piano roll focused (3) fail on the
    // comparison instead.
    return EditStep::GateOpen() && content_type == static_cast<int>(focus_type_) &&
           content_type >= static_cast<int>(FocusType::TrackList) && content_type <= static_cast<int>(FocusType::Piano);
}

bool VNClipBoard::CanSplit() const {
    if (!EditStep::GateOpen()) {
        return false;
    }
    return (focus_type_ == FocusType::TrackView && Ask(pattern_selection_)) ||
           (focus_type_ == FocusType::Piano && Ask(note_selection_));
}

void VNClipBoard::SetTrackSelectionFunc(std::function<bool()> probe) {
    track_selection_ = std::move(probe);
}

void VNClipBoard::SetPatternSelectionFunc(std::function<bool()> probe) {
    pattern_selection_ = std::move(probe);
}

void VNClipBoard::SetNoteSelectionFunc(std::function<bool()> probe) {
    note_selection_ = std::move(probe);
}

void VNClipBoard::EmitIf(bool gate, OperateType operate) {
    if (gate) {
        emit ExcuteOperate(focus_type_, operate);
    }
}

void VNClipBoard::Cut() { EmitIf(HasSelection(), OperateType::Cut); }

void VNClipBoard::Copy() {
    if (HasSelection()) {
        EmitIf(true, OperateType::Copy);
        // Paste may have become possible.
        emit RefreshOperateCanUse();
    }
}

void VNClipBoard::Paste() { EmitIf(CanPaste(), OperateType::Paste); }
void VNClipBoard::Clone() { EmitIf(HasSelection(), OperateType::Clone); }
void VNClipBoard::Delete() { EmitIf(HasSelection(), OperateType::Delete); }
void VNClipBoard::Split() { EmitIf(CanSplit(), OperateType::Split); }
void VNClipBoard::SelectAll() { EmitIf(focus_type_ != FocusType::None, OperateType::SelectAll); }
void VNClipBoard::DeSelect() { EmitIf(focus_type_ != FocusType::None, OperateType::DeSelect); }

void VNClipBoard::CopyNotes(const QList<std::shared_ptr<Note>>& notes, const NoteClipView* view) {
    content_.CopyNotes(notes, view);
}

void VNClipBoard::CopyPatterns(const QList<std::shared_ptr<Pattern>>& patterns) {
    content_.CopyPatterns(patterns);
}

void VNClipBoard::CopyTracks(const QList<std::shared_ptr<Track>>& tracks) {
    content_.CopyTracks(tracks);
}

void VNClipBoard::PushContent() {
    content_.Push();
}

void VNClipBoard::PopContent() {
    content_.Pop();
}

void VNClipBoard::ClearContent() {
    content_.Clear();
}

void VNClipBoard::CloneThroughContent(const std::function<bool()>& copy, const std::function<void()>& paste) {
    // The copy call overwrites the content, so the user's is saved first and restored even when
    // copy answers false. With tracks copied (type 1), cloning notes makes the type 3 while paste
    // runs, then 1 again.
    PushContent();
    if (copy()) {
        paste();
    }
    PopContent();
}

bool VNClipBoard::PasteNotes(NoteClipView* view, bool clone) {
    return NotePaste::Paste(content_, view, clone);
}

bool VNClipBoard::SplitNotes(NoteClipView* view) {
    return NotePaste::Split(view);
}

bool VNClipBoard::PastePatterns(PatternClipView* view, bool clone) {
    return PatternPaste::PastePatterns(content_, view, clone);
}

bool VNClipBoard::PasteTracks(PatternClipView* view) {
    return PatternPaste::PasteTracks(content_, view);
}

bool VNClipBoard::SplitPatterns(PatternClipView* view) {
    return PatternPaste::Split(view);
}

std::shared_ptr<Work> VNClipBoard::CloneWork(const std::shared_ptr<Work>& work) {
    // The qualifier selects the namespace's function; a bare CloneWork would find this member and
    // recurse without end.
    return vynoa::CloneWork(work);
}

}  // namespace vynoa
