/*
 * Connects the clipboard router to the notes of one piano state. The constructor fills a table of
 * operations and subscribes to the router's signal; OnExcuteOperate picks out the requests for the
 * piano focus and lets the table carry them out. Copy, paste and split go back to the clipboard
 * with the state as their argument, while delete builds its own undo step. The selection probe is
 * separate and follows the view through InstallProbe and RemoveProbe.
 */
#include "view/piano/PianoClipTarget.h"

#include <QList>

#include <memory>
#include <utility>

#include "view/common/VnToast.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/SingNoteItem.h"
#include "view/undo/EditStep.h"
#include "view/undo/command/NoteChangedCmd.h"
#include "works/bean/note/Note.h"

namespace vynoa {

PianoClipTarget::PianoClipTarget(PianoState* state) : state(state) {
    operations.copy = [this] { return CopySelectedNotes(); };
    operations.paste = [this](bool clone) { PasteNotes(clone); };
    operations.remove = [this] { DeleteSelectedNotes(); };
    // `this->state` is the member; the bare name would mean the constructor's parameter, which the
    // lambda does not capture.
    operations.split = [this] { return VNClipBoard::GetInstance()->SplitNotes(this->state); };
    operations.split_refused = tr("操作失败，无经过时间轴音符");
    operations.select_all = [this] {
        for (SingNoteItem* item : this->state->NoteItems()) {
            if (!item->isSelected()) {
                item->setSelected(true);
            }
        }
    };
    operations.deselect = [this] { this->state->GetScene()->clearSelection(); };
    connect(VNClipBoard::GetInstance(), &VNClipBoard::ExcuteOperate, this, &PianoClipTarget::OnExcuteOperate);
}

PianoClipTarget::~PianoClipTarget() {
    // The probe asks the state; the clipboard outlives it.
    RemoveProbe();
}

void PianoClipTarget::InstallProbe() {
    VNClipBoard::GetInstance()->SetNoteSelectionFunc(
        [this] { return !state->IsPitchMode() && state->HasSelectedNoteItem(); });
    probe_installed = true;
}

void PianoClipTarget::RemoveProbe() {
    // The flag lets a target clear only a probe it installed itself, and makes a second call
    // harmless.
    if (probe_installed) {
        VNClipBoard::GetInstance()->SetNoteSelectionFunc({});
        probe_installed = false;
    }
}

void PianoClipTarget::OnExcuteOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate) {
    // The scene is tested because operations such as deselect use it without a check of their own.
    if (focus == VNClipBoard::FocusType::Piano && state->GetScene()) {
        operations.Carry(operate);
    }
}

bool PianoClipTarget::CopySelectedNotes() {
    QList<std::shared_ptr<Note>> notes;
    for (const SingNoteItem* item : state->SelectedNoteItems()) {
        notes.append(item->GetNote());
    }
    if (notes.isEmpty()) {
        // Leaving before CopyNotes keeps the clipboard's earlier content when no note is selected.
        return false;
    }
    VNClipBoard::GetInstance()->CopyNotes(notes, state);
    return true;
}

void PianoClipTarget::PasteNotes(bool clone) {
    if (!VNClipBoard::GetInstance()->PasteNotes(state, clone)) {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("粘贴失败，不能在此处进行操作"));
    }
}

void PianoClipTarget::DeleteSelectedNotes() {
    const QList<SingNoteItem*> selected = state->SelectedNoteItems();
    if (selected.isEmpty()) {
        return;
    }
    EditStep step(QStringLiteral("删除音符"), state->seams.push_command);
    if (!step.Open()) {
        return;
    }
    for (const SingNoteItem* item : selected) {
        // The step's parent command takes each removal as a child, so one undo brings all the
        // notes back. SetRemove has to come before Commit, because without it the same command
        // adds a note, as the pen uses it.
        auto* remove = new NoteChangedCmd(state, item->GetNote(), step.Parent());
        remove->SetRemove(true);
    }
    step.Commit();
}

}  // namespace vynoa
