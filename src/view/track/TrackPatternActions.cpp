/*
 * Carries out the track view's pattern edits, from the context menu or the scene, as undoable
 * steps. Mute and rename collect the selected patterns and pass a small setter to
 * EditPatternItems, which looks the items up again and commits their edit copies together.
 * Creation and transposing build a command under an EditStep instead. Since an edit may run later
 * than the click that asked for it, the closures hold shared patterns rather than item pointers,
 * which could be gone by then.
 */
#include "view/track/TrackPatternActions.h"

#include <QAction>
#include <QCursor>
#include <QPointer>

#include <algorithm>
#include <optional>
#include <utility>

#include "view/common/OpEditDialog.h"
#include "view/common/VNMenu.h"
#include "view/common/VnToast.h"
#include "view/track/BasePatternItem.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/EditStep.h"
#include "view/undo/VNClipBoard.h"
#include "view/undo/command/PatternChangedCmd.h"
#include "view/undo/command/PatternToneCmd.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

TrackPatternActions::TrackPatternActions(TrackState* state) : state(state) {}

void TrackPatternActions::CreateNewSingPattern(const std::shared_ptr<SingTrack>& track, int tick) {
    if (!track) {
        return;
    }
    // One step; the scene's gestures that call this passed the editing gate.
    EditStep step(tr("添加分片"), state->StepPush());
    if (!step.Open()) {
        return;
    }
    auto pattern = std::make_shared<SingPattern>(tick, TrackState::kNewPatternTicks);
    auto* command = new PatternChangedCmd(state, track, pattern, step.Parent());
    // One command class covers both directions; false makes this one an addition. Direction and
    // text are set before the step is committed.
    command->SetRemove(false);
    command->setText(tr("添加分片"));
    step.Commit();
}

// ---- The pattern menu ----

void TrackPatternActions::ShowPatternMenu() {
    auto* clipboard = VNClipBoard::GetInstance();
    auto* menu = new VNMenu();
    // In the order of the entries; the handlers are the clipboard's.
    const QList<std::pair<QString, void (VNClipBoard::*)()>> entries = {
        {tr("剪切"), &VNClipBoard::Cut},   {tr("复制"), &VNClipBoard::Copy},
        {tr("粘贴"), &VNClipBoard::Paste}, {tr("克隆"), &VNClipBoard::Clone},
        {tr("删除"), &VNClipBoard::Delete}, {tr("分割"), &VNClipBoard::Split},
    };
    // These six go in first, so a menu index of 0 to 5 is also the index into entries. An entry
    // put ahead of them would break that match.
    for (const auto& entry : entries) {
        QAction* action = menu->addAction(entry.first);
        if (entry.second == &VNClipBoard::Paste) {
            action->setEnabled(clipboard->content_type() == static_cast<int>(VNClipBoard::FocusType::TrackView));
        }
    }
    // The pattern actions; the transpose is for one audio pattern alone.
    menu->addSeparator();
    // The label uses the same test as MuteSelectedPattern, so it names what the click will do.
    QAction* mute = menu->addAction(IsAnySelectedPatternMuted() ? tr("解除静音") : tr("静音"));
    const QList<BasePatternItem*> selected = state->GetSelectedPatternItems();
    // The size test comes first because first() needs a non-empty list. The pointer stays null
    // when the entry is left out.
    QAction* tone = selected.size() == 1 && selected.first()->GetPattern()->GetType() == Track::kAudio
                        ? menu->addAction(tr("升降调"))
                        : nullptr;
    menu->addSeparator();
    QAction* rename = menu->addAction(tr("重命名"));
    // Separators count as actions too. With the transpose entry the order is separator 6, mute 7,
    // transpose 8, separator 9, rename 10; without it rename moves to 9.
    const QList<QAction*> actions = menu->actions();
    const auto index_of = [&actions](QAction* action) {
        // A left-out entry becomes -1, which can't match below because a negative choice returns
        // first.
        return action ? static_cast<int>(actions.indexOf(action)) : -1;
    };
    const int mute_index = index_of(mute);
    const int tone_index = index_of(tone);
    const int rename_index = index_of(rename);
    // The indexes are worked out before the menu runs, so nothing afterwards touches the menu or
    // its actions.
    const int chosen = state->RunMenu(menu, QCursor::pos());
    if (chosen < 0) {
        return;
    }
    // Choosing gives the track view the keyboard focus, so the clipboard
    // hands the operation to the pattern handler.
    if (TrackWidget* view = state->GetView()) {
        view->setFocus(Qt::PopupFocusReason);
    }
    // Set explicitly as well, so the routing does not depend on a view being there to take the
    // focus.
    clipboard->set_focus_type(static_cast<int>(VNClipBoard::FocusType::TrackView));
    if (chosen < entries.size()) {
        (clipboard->*entries.at(chosen).second)();
    } else if (chosen == mute_index) {
        MuteSelectedPattern();
    } else if (chosen == tone_index) {
        AudioPatternToneChanged();
    } else if (chosen == rename_index) {
        PatternRename();
    }
}

// ---- Actions ----

QList<std::shared_ptr<Pattern>> TrackPatternActions::SelectedPatternList() const {
    QList<std::shared_ptr<Pattern>> patterns;
    for (const BasePatternItem* item : state->GetSelectedPatternItems()) {
        patterns.append(item->GetPattern());
    }
    return patterns;
}

bool TrackPatternActions::IsAnySelectedPatternMuted() const {
    const QList<BasePatternItem*> selected = state->GetSelectedPatternItems();
    return std::any_of(selected.cbegin(), selected.cend(),
                       [](const BasePatternItem* item) { return item->GetPattern()->IsMute(); });
}

void TrackPatternActions::EditPatternItems(const QList<std::shared_ptr<Pattern>>& patterns,
                                           const std::function<void(BasePatternItem*)>& edit) {
    for (const std::shared_ptr<Pattern>& pattern : patterns) {
        if (BasePatternItem* item = state->GetPatternItem(pattern)) {
            // The edit copy has to be begun before the setter writes its temporary value.
            item->BeginTempEdit();
            edit(item);
        }
    }
    // Committed once after the loop, which is what makes several patterns a single step.
    state->CommitPatternItems(true, nullptr);
}

void TrackPatternActions::MuteSelectedPattern() {
    const QList<std::shared_ptr<Pattern>> patterns = SelectedPatternList();
    if (patterns.isEmpty()) {
        return;
    }
    // One muted pattern among them unmutes them all.
    const bool muted = IsAnySelectedPatternMuted();
    // The list and the direction are copied, so a delayed run still does what the menu showed at
    // the click.
    EditStep::WhenOpen(this, [this, patterns, muted] {
        EditPatternItems(patterns, [muted](BasePatternItem* item) { item->SetTempMute(!muted); });
    });
}

void TrackPatternActions::PatternRename() {
    const QList<std::shared_ptr<Pattern>> patterns = SelectedPatternList();
    if (patterns.isEmpty()) {
        return;
    }
    auto* dialog = new OpEditDialog();
    dialog->SetTitle(tr("修改名称"));
    // Several patterns may have different names, so the field is prefilled for a single one only.
    dialog->SetContent(patterns.size() == 1 ? patterns.first()->GetName() : QString());
    connect(dialog, &OpEditDialog::ConfirmContent, this, [this, patterns](const QString& content) {
        // Blanks alone name nothing either.
        QString name = content.simplified();
        if (name.isEmpty()) {
            VnToast::GetInstance()->ShowToast(VnToast::kError, tr("输入为空"));
            return;
        }
        if (name.size() > kMaxPatternNameLength) {
            // Never half of a character written as a surrogate pair.
            const bool splits_pair = name.at(kMaxPatternNameLength - 1).isHighSurrogate();
            // Sizes count UTF-16 units. A name of 60 units is cut to 50, or to 49 when unit 49
            // (counted from 0) opens a surrogate pair.
            name.truncate(splits_pair ? kMaxPatternNameLength - 1 : kMaxPatternNameLength);
        }
        EditStep::WhenOpen(this, [this, patterns, name] {
            EditPatternItems(patterns, [&name](BasePatternItem* item) { item->SetTempName(name); });
        });
    });
    // The guard turns null if the dialog gets deleted while it runs; the delete below then does
    // nothing instead of freeing it twice.
    QPointer<OpEditDialog> guard(dialog);
    if (state->seams.run_dialog) {
        state->seams.run_dialog(dialog);
    }
    delete guard.data();
}

void TrackPatternActions::AudioPatternToneChanged() {
    const QList<std::shared_ptr<Pattern>> patterns = SelectedPatternList();
    if (patterns.isEmpty() || patterns.first()->GetType() != Track::kAudio || !state->seams.ask_transpose) {
        return;
    }
    const auto pattern = std::static_pointer_cast<AudioPattern>(patterns.first());
    const int current = static_cast<int>(pattern->GetRisingFallingTone());
    const std::optional<int> tone = state->seams.ask_transpose(current);
    // No answer or an unchanged value leaves the undo stack alone.
    if (!tone || *tone == current) {
        return;
    }
    EditStep::WhenOpen(this, [this, pattern, tone = *tone] {
        if (!state->GetPatternItem(pattern)) {
            return;  // no longer in the song
        }
        EditStep step(tr("对音频分片进行升降调"), state->StepPush());
        if (!step.Open()) {
            return;
        }
        auto* command = new PatternToneCmd(state, pattern, step.Parent());
        // Read again here rather than taken from the earlier `current`, so undo returns to the
        // value held when the step is made.
        command->SetOldTone(pattern->GetRisingFallingTone());
        command->SetNewTone(static_cast<float>(tone));
        step.Commit();
    });
}

}  // namespace vynoa
