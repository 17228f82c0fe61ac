/*
 * Carries out the note commands that come from the keyboard and the context menu. Moves and the
 * breath toggle write to the edit copies of the note items and then have the state commit them,
 * after checking the edit gate. Clipboard entries set the piano focus and call the clipboard,
 * which hands the operation back to the focused view. Lyrics pass through a modal dialog to
 * EditWordManager. The shortcuts belong to the view, so the list kept here must be cleared when
 * the view goes.
 */
#include "view/piano/PianoNoteActions.h"

#include <QAction>
#include <QCursor>
#include <QGraphicsView>
#include <QPointer>
#include <QShortcut>

#include <algorithm>
#include <functional>
#include <utility>

#include "models/works/WorkServices.h"
#include "view/common/EditorKeys.h"
#include "view/common/OpEditDialog.h"
#include "view/common/VNMenu.h"
#include "view/common/VnToast.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/NoteMover.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/undo/EditStep.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

namespace {
// Breath insertion, in seconds.
constexpr double kLongestBreath = 0.3;
// Serves twice: as the shortest breath worth inserting, and as the time left free after the start
// of the previous note.
constexpr double kShortestBreath = 0.15;
constexpr int kOctave = 12;
}  // namespace

PianoNoteActions::PianoNoteActions(PianoState* state) : state(state), mover(std::make_unique<NoteMover>(state)) {}

PianoNoteActions::~PianoNoteActions() = default;

// ---- Shortcuts ----

void PianoNoteActions::CreateShortcuts(QWidget* view) {
    if (!view) {
        return;
    }
    const auto add = [this, view](EditorCommand command, std::function<void()> action) {
        auto* shortcut = new QShortcut(view);
        shortcut->setKeys(EditorKeys::Bindings(command));
        // Active only while the view itself has the keyboard focus, so the same keys stay free for
        // other widgets.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
        shortcuts.append(shortcut);
    };
    // This has to stay the first shortcut added, because UpdateShortcuts treats index 0
    // differently from the moves.
    add(EditorCommand::kBreath, [this] {
        const QList<SingNoteItem*> selected = state->SelectedNoteItems();
        if (selected.size() == 1) {
            ToggleBreath(selected.first());
        }
    });
    add(EditorCommand::kSemitoneUp, [this] { MoveSelectedNotes(0, 1, true); });
    add(EditorCommand::kOctaveUp, [this] { MoveSelectedNotes(0, kOctave, true); });
    add(EditorCommand::kSemitoneDown, [this] { MoveSelectedNotes(0, -1, true); });
    add(EditorCommand::kOctaveDown, [this] { MoveSelectedNotes(0, -kOctave, true); });
    // Left snaps, Right steps exactly one grid unit.
    add(EditorCommand::kStepLeft, [this] { MoveSelectedNotes(-SelectedSnapUnit(), 0, true); });
    add(EditorCommand::kStepRight, [this] { MoveSelectedNotes(SelectedSnapUnit(), 0, false); });
}

void PianoNoteActions::UpdateShortcuts() {
    const bool typing = EditWordManager::GetInstance()->IsEditMode();
    const bool selection = state->HasSelectedNoteItem();
    for (int i = 0; i < shortcuts.size(); ++i) {
        // V (the first) stays on while the lyric entry is off.
        shortcuts.at(i)->setEnabled(!typing && (i == 0 || selection));
    }
    if (PianoWidget* view = state->GetView()) {
        view->viewport()->update();
    }
    emit VNClipBoard::GetInstance()->RefreshOperateCanUse();
}

int PianoNoteActions::SelectedSnapUnit() const {
    const PianoScene* scene = state->GetScene();
    const QList<QGraphicsItem*> selected = scene ? scene->selectedItems() : QList<QGraphicsItem*>();
    // The scene may list an item that is not a note first; the cast then gives null and the step
    // is 0 ticks.
    const auto* first = selected.isEmpty() ? nullptr : dynamic_cast<const SingNoteItem*>(selected.first());
    ScaledXAxis* x_axis = state->GetXAxis();
    if (!first || !x_axis) {
        return 0;
    }
    // Note starts count from the pattern, whereas the axis is asked at a song tick, hence the
    // conversion.
    return x_axis->SnapUnitAt(state->TickInSong(first->GetNote()->GetStart()));
}

// ---- Actions ----

void PianoNoteActions::MoveSelectedNotes(int ticks, int keys, bool snap) {
    // Tested before the mover runs, since MoveBy already changes the edit copies and a later
    // refusal would leave them changed.
    if (!EditStep::GateOpen()) {
        return;
    }
    mover->MoveBy(ticks, keys, snap, nullptr);
    state->CommitNoteItems(true, true);
}

void PianoNoteActions::ToggleBreath(SingNoteItem* item) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const std::shared_ptr<SingPattern>& pattern = state->GetPattern();
    // The item can be null here: the menu looks it up again by its note when the entry is chosen.
    if (!item || !pattern || !work || !EditStep::GateOpen()) {
        return;
    }
    const std::shared_ptr<Note>& note = item->GetNote();
    // Used as it is when the note already has a breath. Lengths of 0 or less count as no breath,
    // so writing -1 removes it.
    int length = -1;  // removed
    if (note->GetSpLen() <= 0) {
        const int pos = pattern->GetRealPos();
        const double start = work->TickToTime(pos + note->GetStart());
        const int index = pattern->IndexOfNote(note);
        // The room is measured from the previous note's start, not its end. With that note at 1.0
        // s and this one at 1.5 s, the room is 1.5 - 1.15 = 0.35 s and the breath gets the full
        // 0.3 s; at 1.4 s it gets 0.25 s; at 1.25 s only 0.1 s is left and the breath is refused.
        // The first note has the time back to the pattern's start.
        const double room = index > 0
                                ? start - (work->TickToTime(pos + pattern->GetNote(index - 1)->GetStart()) + kShortestBreath)
                                : start - work->TickToTime(pos);
        const double seconds = std::min(kLongestBreath, room);
        if (seconds < kShortestBreath) {
            VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("无法在此处插入呼吸"));
            return;
        }
        // TimeToTick takes a time from the song start, so both ends are converted and subtracted.
        // Converting `seconds` alone would measure the length at the start of the song instead of
        // at the note.
        length = work->TimeToTick(start) - work->TimeToTick(start - seconds);
    }
    // The edit copy is opened only now, after the last refusal, so a refused breath leaves nothing
    // pending on the item.
    item->BeginTempEdit();
    item->SetEditSpLen(length);
    state->CommitNoteItems(false, true);
}

void PianoNoteActions::ShowNoteMenu(SingNoteItem* item) {
    PianoScene* scene = state->GetScene();
    if (!item || !scene) {
        return;
    }
    auto* clipboard = VNClipBoard::GetInstance();
    // exec runs an event loop of its own in which the menu could be destroyed; the QPointer then
    // turns null and the delete below does nothing.
    QPointer<VNMenu> menu = new VNMenu(nullptr, VNMenu::kDefault);
    const QList<std::pair<QString, void (VNClipBoard::*)()>> edits = {
        {tr("剪切"), &VNClipBoard::Cut},   {tr("复制"), &VNClipBoard::Copy},
        {tr("粘贴"), &VNClipBoard::Paste}, {tr("克隆"), &VNClipBoard::Clone},
        {tr("删除"), &VNClipBoard::Delete}, {tr("分割"), &VNClipBoard::Split},
    };
    // Pairs each action with what it does. Nothing is connected to the actions: the chosen one is
    // looked up here after the menu closes.
    QList<std::pair<QAction*, std::function<void()>>> entries;
    for (const auto& edit : edits) {
        QAction* action = menu->addAction(edit.first);
        if (edit.second == &VNClipBoard::Paste) {
            // Paste is offered only when the clipboard holds notes, not the content of another
            // focus type.
            action->setEnabled(clipboard->content_type() == static_cast<int>(VNClipBoard::FocusType::Piano));
        }
        entries.append({action, [this, clipboard, call = edit.second] {
                            // The clipboard hands the operation to the focused view.
                            if (PianoWidget* view = state->GetView()) {
                                view->setFocus(Qt::PopupFocusReason);
                            }
                            // Set explicitly as well, because PianoClipTarget ignores operations
                            // whose focus type is not Piano.
                            clipboard->set_focus_type(static_cast<int>(VNClipBoard::FocusType::Piano));
                            (clipboard->*call)();
                        }});
    }
    // A shared copy, so that the note outlives its item while the menu is open.
    const std::shared_ptr<Note> note = item->GetNote();
    // Found again by its note when chosen: nothing may have kept the item.
    const auto item_of = [this, note] { return state->NoteItem(note); };
    // Like the V key, the breath entry needs a selection of exactly one. Its text uses the same
    // test as ToggleBreath, so it names what the toggle will do.
    if (scene->selectedItems().size() == 1) {
        menu->addSeparator();
        const QString text = note->GetSpLen() > 0 ? tr("删除呼吸") : tr("添加呼吸");
        entries.append({menu->addAction(text), [this, item_of] { ToggleBreath(item_of()); }});
    }
    menu->addSeparator();
    const QString all = tr("编辑全部歌词");
    entries.append({menu->addAction(all), [this, all] { OpenLyricDialog(all, 0); }});
    const QString from_here = tr("由此编辑歌词");
    entries.append({menu->addAction(from_here), [this, from_here, note] {
                        // The pattern and the note's index are read when the entry is chosen, not
                        // when the menu is built.
                        if (const std::shared_ptr<SingPattern>& pattern = state->GetPattern()) {
                            OpenLyricDialog(from_here, pattern->IndexOfNote(note));
                        }
                    }});
    menu->addSeparator();
    entries.append({menu->addAction(tr("升八度")), [this] { MoveSelectedNotes(0, kOctave, true); }});
    entries.append({menu->addAction(tr("降八度")), [this] { MoveSelectedNotes(0, -kOctave, true); }});

    // Null when the menu is dismissed; no entry matches then, and `action` stays empty.
    QAction* chosen = menu->exec(QCursor::pos());
    std::function<void()> action;
    for (const auto& entry : std::as_const(entries)) {
        if (entry.first == chosen) {
            action = entry.second;
        }
    }
    // The lookup comes first because the actions die with the menu. The copied function runs
    // afterwards, so a dialog it opens does not keep the menu alive.
    delete menu.data();
    if (action) {
        action();
    }
}

void PianoNoteActions::OpenLyricDialog(const QString& title, int from_index) {
    const std::shared_ptr<SingPattern>& pattern = state->GetPattern();
    if (!pattern) {
        return;
    }
    // Deletes itself when closed.
    auto* dialog = new OpEditDialog();
    dialog->SetTitle(title);
    dialog->SetContent(pattern->GetLyrics(from_index));
    connect(dialog, &OpEditDialog::ConfirmContent, this, [this, from_index](const QString& content) {
        if (content.isEmpty()) {
            VnToast::GetInstance()->ShowToast(VnToast::kError, tr("输入为空"));
            return;
        }
        // A text without any word changes nothing, silently.
        const QStringList words = EditWordManager::SplitWords(content);
        if (!words.isEmpty()) {
            // Uses the index the text was read from, so the words return to the notes whose lyrics
            // were shown.
            EditWordManager::GetInstance()->ApplyWords(state, from_index, words);
        }
    });
    dialog->setModal(true);
    dialog->exec();
}

}  // namespace vynoa
