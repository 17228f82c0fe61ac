#pragma once
// The piano roll as the clipboard's target: carries out the operations the
// router (VNClipBoard) hands the piano focus (cut, copy, paste, clone,
// delete, split, select all, deselect of notes) and installs the note
// selection probe the router's gates ask (no notes are offered in pitch
// mode). The clipboard pastes and splits through the state's NoteClipView.
//
// One per piano state, made and owned by it. UI thread only.

#include <QObject>

#include "view/undo/ClipOperations.h"
#include "view/undo/VNClipBoard.h"

namespace vynoa {

class PianoState;

class PianoClipTarget : public QObject {
    Q_OBJECT
public:
    explicit PianoClipTarget(PianoState* state);
    // The probe is taken back from the clipboard, which outlives this.
    ~PianoClipTarget() override;

    // Installs the note selection probe (the scene is registered), or takes
    // it back (the view goes).
    void InstallProbe();
    void RemoveProbe();

    // The clipboard's operations for the piano roll (focus Piano).
    void OnExcuteOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate);

private:
    // The selected notes become the clipboard's content; false when none
    // is selected.
    bool CopySelectedNotes();
    // The clipboard's notes pasted at the play cursor (`clone`: right after
    // the copied group) as one step; a refusal shows a toast.
    void PasteNotes(bool clone);
    // One step "删除音符" removing every selected note.
    void DeleteSelectedNotes();

    PianoState* const state;
    // The notes' operations, carried for the piano focus.
    ClipOperations operations;
    bool probe_installed = false;
};

}  // namespace vynoa
