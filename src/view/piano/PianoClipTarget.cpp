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
    if (probe_installed) {
        VNClipBoard::GetInstance()->SetNoteSelectionFunc({});
        probe_installed = false;
    }
}

void PianoClipTarget::OnExcuteOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate) {
    PianoScene* scene = state->GetScene();
    if (focus != VNClipBoard::FocusType::Piano || !scene) {
        return;
    }
    switch (operate) {
    case VNClipBoard::OperateType::Cut:
        CopySelectedNotes();
        DeleteSelectedNotes();
        break;
    case VNClipBoard::OperateType::Copy:
        CopySelectedNotes();
        break;
    case VNClipBoard::OperateType::Paste:
        PasteNotes(false);
        break;
    case VNClipBoard::OperateType::Clone: {
        // Copies and pastes through the content, which is the user's again
        // afterwards.
        auto* clipboard = VNClipBoard::GetInstance();
        clipboard->PushContent();
        CopySelectedNotes();
        PasteNotes(true);
        clipboard->PopContent();
        break;
    }
    case VNClipBoard::OperateType::Delete:
        DeleteSelectedNotes();
        break;
    case VNClipBoard::OperateType::Split:
        if (!VNClipBoard::GetInstance()->SplitNotes(state)) {
            VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("操作失败，无经过时间轴音符"));
        }
        break;
    case VNClipBoard::OperateType::SelectAll:
        for (SingNoteItem* item : state->NoteItems()) {
            if (!item->isSelected()) {
                item->setSelected(true);
            }
        }
        break;
    case VNClipBoard::OperateType::DeSelect:
        scene->clearSelection();
        break;
    }
}

void PianoClipTarget::CopySelectedNotes() {
    QList<std::shared_ptr<Note>> notes;
    for (const SingNoteItem* item : state->SelectedNoteItems()) {
        notes.append(item->GetNote());
    }
    if (!notes.isEmpty()) {
        VNClipBoard::GetInstance()->CopyNotes(notes, state);
    }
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
        auto* remove = new NoteChangedCmd(state, item->GetNote(), step.Parent());
        remove->SetRemove(true);
    }
    step.Commit();
}

}  // namespace vynoa
