#include "view/piano/PianoState.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QGraphicsView>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QUndoCommand>

#include <glog/logging.h>

#include <algorithm>
#include <utility>

#include "models/audio/AudioControl.h"
#include "models/log/AppLogLine.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/works/WorkServices.h"
#include "view/common/EditorKeys.h"
#include "view/common/OpEditDialog.h"
#include "view/common/VNMenu.h"
#include "view/common/VnToast.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/NoteMover.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/undo/EditStep.h"
#include "view/undo/command/NoteChangedCmd.h"
#include "view/undo/command/params/SegmentCommand.h"
#include "view/undo/GestureHost.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

namespace {
constexpr double kXUnitSize = 0.05;  // pixels per tick at factor 1
constexpr double kKeyUnitSize = 19.0;  // pixels per key at factor 1
constexpr double kNoNotesCentrePitch = 63.5;
// Breath insertion, in seconds.
constexpr double kLongestBreath = 0.3;
constexpr double kShortestBreath = 0.15;
constexpr int kOctave = 12;
}  // namespace

PianoState::PianoState(QObject* parent) : QObject(parent), mover(std::make_unique<NoteMover>(this)) {
    seams.push_command = EditStep::HubPush();
    gestures = new GestureHost([this](QUndoCommand* command) { seams.push_command(command); },
                               GestureHost::Gate::kGated, this);
    connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, this,
            [this](const WorkRenderingResponseEvent& event) {
                // A parameter fragment arrived: the pitch line follows it.
                if (event.GetType() == WorkRenderingResponseEvent::kParameterFragmentDone && view) {
                    view->viewport()->update();
                }
            });
    auto* control = AudioControl::GetInstance();
    connect(control, &AudioControl::PlayStateChanged, this, [this](bool) { ClearState(true); });
    connect(control, &AudioControl::StateChanged, this, [this] { ClearState(true); });
    connect(VNClipBoard::GetInstance(), &VNClipBoard::FocusChanged, this, [this](VNClipBoard::FocusType focus) {
        if (focus != VNClipBoard::FocusType::Piano) {
            ClearState(false);
        }
    });
    connect(VNClipBoard::GetInstance(), &VNClipBoard::ExcuteOperate, this, &PianoState::OnExcuteOperate);
}

PianoState::~PianoState() {
    // A gesture still running puts back what it wrote while this is whole.
    gestures->Abort();
    // The probe asks this state; the clipboard outlives it.
    if (scene) {
        VNClipBoard::GetInstance()->SetNoteSelectionFunc({});
    }
}

void PianoState::SetAxes(ScaledXAxis* x, PianoScaleYAxis* y) {
    x_axis = x;
    y_axis = y;
}

void PianoState::SetScene(PianoScene* new_scene) {
    scene = new_scene;
    connect(EditWordManager::GetInstance(), &EditWordManager::EditModeChanged, this, &PianoState::UpdateLyricTexts);
    if (x_axis) {
        connect(x_axis, &BaseScale::ScaleChanged, this, &PianoState::UpdateAllNoteItems);
    }
    if (y_axis) {
        connect(y_axis, &BaseScale::ScaleChanged, this, &PianoState::UpdateAllNoteItems);
    }
    if (!scene) {
        return;
    }
    VNClipBoard::GetInstance()->SetNoteSelectionFunc(
        [this] { return !pitch_mode && HasSelectedNoteItem(); });
    connect(scene, &QGraphicsScene::selectionChanged, this, &PianoState::UpdateShortcuts);
    // Typing a lyric must not move the notes.
    connect(EditWordManager::GetInstance(), &EditWordManager::EditModeChanged, this, &PianoState::UpdateShortcuts);
    CreateShortcuts();
    UpdateShortcuts();
}

void PianoState::DetachView() {
    if (scene) {
        disconnect(scene, nullptr, this, nullptr);
        VNClipBoard::GetInstance()->SetNoteSelectionFunc({});
    }
    // Children of the view and the scene, deleted with them.
    shortcuts.clear();
    note_items.clear();
    selected_note_items = 0;
    scene = nullptr;
    view = nullptr;
}

void PianoState::CreateShortcuts() {
    if (!view) {
        return;
    }
    const auto add = [this](EditorCommand command, std::function<void()> action) {
        auto* shortcut = new QShortcut(view);
        shortcut->setKeys(EditorKeys::Bindings(command));
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
        shortcuts.append(shortcut);
    };
    add(EditorCommand::kBreath, [this] {
        const QList<SingNoteItem*> selected = SelectedNoteItems();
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

void PianoState::UpdateShortcuts() {
    const bool typing = EditWordManager::GetInstance()->IsEditMode();
    const bool selection = HasSelectedNoteItem();
    for (int i = 0; i < shortcuts.size(); ++i) {
        // V (the first) stays on while the lyric entry is off.
        shortcuts.at(i)->setEnabled(!typing && (i == 0 || selection));
    }
    if (view) {
        view->viewport()->update();
    }
    emit VNClipBoard::GetInstance()->RefreshOperateCanUse();
}

bool PianoState::HasSelectedNoteItem() const {
    return scene && selected_note_items > 0;
}

void PianoState::NoteItemSelectionChanging(bool selected) {
    selected_note_items += selected ? 1 : -1;
}

int PianoState::SelectedSnapUnit() const {
    const QList<QGraphicsItem*> selected = scene ? scene->selectedItems() : QList<QGraphicsItem*>();
    const auto* first = selected.isEmpty() ? nullptr : dynamic_cast<const SingNoteItem*>(selected.first());
    if (!first || !x_axis) {
        return 0;
    }
    return x_axis->SnapUnitAt(TickInSong(first->GetNote()->GetStart()));
}

int PianoState::TickInPattern(int tick) const {
    return pattern ? tick - pattern->GetRealPos() : 0;
}

int PianoState::TickInSong(int tick) const {
    return pattern ? tick + pattern->GetRealPos() : tick;
}

QList<SingNoteItem*> PianoState::SortedNoteItems() const {
    QList<SingNoteItem*> items = note_items.values();
    std::sort(items.begin(), items.end(), [](const SingNoteItem* a, const SingNoteItem* b) {
        return a->GetNote()->GetStart() < b->GetNote()->GetStart();
    });
    return items;
}

QList<SingNoteItem*> PianoState::SelectedNoteItems() const {
    QList<SingNoteItem*> items = SortedNoteItems();
    items.removeIf([](const SingNoteItem* item) { return !item->isSelected(); });
    return items;
}

void PianoState::SetPitchMode(bool on) {
    pitch_mode = on;
    emit SnPianoToolChanged();
}

void PianoState::SetPhonemeMode(bool on) {
    phoneme_mode = on;
    UpdateAllNoteItems();  // the consonant stretches appear or go
    emit SnPianoToolChanged();
}

void PianoState::SetVibratoFollow(bool on) {
    vibrato_follow = on;
    RepaintScene();
}

void PianoState::SetBreathFocusNote(std::shared_ptr<Note> note) {
    std::shared_ptr<Note> old = std::exchange(breath_focus_note, std::move(note));
    // The breath stretches of both notes change their extent.
    if (old && old != breath_focus_note) {
        UpdateNoteItem(old);
    }
    if (breath_focus_note) {
        UpdateNoteItem(breath_focus_note);
    }
}

void PianoState::ClearState(bool clear_selection) {
    auto* words = EditWordManager::GetInstance();
    if (words->IsEditMode()) {
        words->SetEditMode(false);
    }
    if (breath_focus_note) {
        SetBreathFocusNote(nullptr);
    }
    if (clear_selection && scene) {
        scene->clearSelection();
    }
    emit SnClearState();
}

void PianoState::AddParamsWidget() {
    ++params_panel_count;
    emit SnAddNewParamsWidget();
    emit SnParamsWidgetChanged();
}

void PianoState::RemoveParamsWidget(QWidget* widget) {
    --params_panel_count;
    emit SnRemoveParamsWidget(widget);
    emit SnParamsWidgetChanged();
}

void PianoState::SetParamsAreaOpen(bool open) {
    params_area_open = open;
    if (open && params_panel_count == 0) {
        AddParamsWidget();
    }
    emit SnOpenParamsArea(open);
    emit SnParamsWidgetChanged();
}

void PianoState::AddNoteItem(std::shared_ptr<Note> note, bool select) {
    if (!note || note_items.contains(note) || !scene) {
        return;
    }
    auto* item = new SingNoteItem(this, note, nullptr);
    note_items.insert(note, item);
    // Placed before it enters the scene: a placement in the scene takes the
    // item out of the scene's index and puts it back, which for an item not
    // indexed yet is a search through every other item added since the last
    // paint.
    item->UpdateGeometry();
    scene->addItem(item);
    if (select) {
        item->setSelected(true);
    }
}

void PianoState::RemoveNoteItem(const std::shared_ptr<Note>& note) {
    SingNoteItem* item = note_items.take(note);
    if (!item) {
        return;
    }
    // Through the item, so that the count of selected items follows.
    item->setSelected(false);
    if (scene) {
        scene->removeItem(item);
    }
    delete item;
}

void PianoState::ShowPattern(std::shared_ptr<SingTrack> shown_track, std::shared_ptr<SingPattern> shown_pattern) {
    SwitchPattern(std::move(shown_track), std::move(shown_pattern));
}

void PianoState::CurvesChanged() {
    RepaintScene();
    if (view) {
        view->viewport()->update();
    }
    emit SnParamsWidgetChanged();
}

void PianoState::UpdateNoteItem(const std::shared_ptr<Note>& note) {
    if (SingNoteItem* item = note_items.value(note, nullptr)) {
        item->UpdateGeometry();
        item->RefreshTexts();
    }
}

void PianoState::UpdateAllNoteItems() {
    for (SingNoteItem* item : std::as_const(note_items)) {
        item->UpdateGeometry();
    }
}

void PianoState::UpdatePattern(const std::shared_ptr<SingPattern>& changed) {
    if (!changed || changed != pattern) {
        return;
    }
    UpdateAllNoteItems();
    RepaintScene();
}

void PianoState::UpdateLyricTexts() {
    const bool edit_mode = EditWordManager::GetInstance()->IsEditMode();
    for (SingNoteItem* item : std::as_const(note_items)) {
        item->SetPronunciationVisible(edit_mode);
        item->RefreshTexts();
    }
}

void PianoState::SwitchPattern(std::shared_ptr<SingTrack> new_track, std::shared_ptr<SingPattern> new_pattern) {
    const bool changed = new_track != track || new_pattern != pattern;
    track = std::move(new_track);
    pattern = std::move(new_pattern);
    if (!changed) {
        return;
    }
    if (scene) {
        scene->clearSelection();
    }
    qDebug().noquote() << APP_LOG_LINE("LOG_CAT_CREATE",
                                       QStringLiteral("piano state switch pattern track: %1 pattern: %2")
                                           .arg(reinterpret_cast<quintptr>(track.get()), 0, 16)
                                           .arg(reinterpret_cast<quintptr>(pattern.get()), 0, 16));
    // The scene owns the items; clearing it deletes them.
    note_items.clear();
    selected_note_items = 0;
    if (scene) {
        scene->CancelPenNote();
        scene->clear();
    }
    if (pattern) {
        for (const std::shared_ptr<Note>& note : pattern->GetNotes()) {
            AddNoteItem(note, false);
        }
        FitViewToPattern();
    }
    RepaintScene();
}

void PianoState::FitViewToPattern() {
    if (!pattern || !view || !x_axis || !y_axis) {
        return;
    }
    const QSize viewport = view->viewport()->size();
    // A copy: every scroll below saves the shown range into the pattern.
    const SingPattern::ViewRange range = pattern->GetViewRange();
    if (range.IsValid()) {
        const float per_tick = static_cast<float>(viewport.width()) / static_cast<float>(std::abs(range.end_tick - range.start_tick));
        view->SetScaleX(per_tick / kXUnitSize);
        view->ScrollTickToViewX(range.start_tick, 0);
        y_axis->set_scale_factor(viewport.height() / kKeyUnitSize / (range.high_pitch - range.low_pitch));
        view->AlignPitchToY(range.high_pitch, 0);
        return;
    }
    view->SetScaleX(1.0);
    y_axis->set_scale_factor(1.0);
    view->ScrollTickToViewX(pattern->GetRealPos() + pattern->GetPlayPos(), 0);
    double centre = kNoNotesCentrePitch;
    const QList<std::shared_ptr<Note>>& notes = pattern->GetNotes();
    if (!notes.isEmpty()) {
        int low = notes.first()->GetKey();
        int high = low;
        for (const std::shared_ptr<Note>& note : notes) {
            low = std::min(low, note->GetKey());
            high = std::max(high, note->GetKey());
        }
        centre = static_cast<int>((high - low) * 0.5 + low);
    }
    view->AlignPitchToY(centre, viewport.height() / 2.0);
}

void PianoState::SaveViewRange() {
    if (!pattern || !view || !x_axis || !y_axis) {
        return;
    }
    const QSize viewport = view->viewport()->size();
    const int start = x_axis->ViewXToTick(0);
    const int end = x_axis->ViewXToTick(viewport.width());
    const double low = y_axis->YToPitch(view->mapToScene(0, viewport.height()).y());
    const double high = y_axis->YToPitch(view->mapToScene(0, 0).y());
    pattern->SetViewRange(start, end, low, high);
}

void PianoState::CommitNoteItems(bool with_curves, bool set_text, QUndoCommand* parent) {
    EditStep step(QString(), seams.push_command);
    if (parent) {
        step.Adopt(parent);
    } else if (!step.Open()) {
        // A rendering pass reads the model: the copies wait.
        return;
    }
    parent = step.Parent();
    int old_start = 0;
    int old_end = 0;
    int new_start = 0;
    int new_end = 0;
    int key_delta = 0;
    if (with_curves) {
        QList<SingNoteItem*> moved = SelectedNoteItems();
        moved.removeIf([](const SingNoteItem* item) { return !item->IsEditing(); });
        if (moved.isEmpty()) {
            return;
        }
        const SingNoteItem* first = moved.first();
        old_start = first->GetNote()->GetStart();
        new_start = first->EditStart();
        key_delta = first->EditKey() - first->GetNote()->GetKey();
        // The stretch ends where the latest moved note ends, which need not
        // be the note that starts last (a long earlier note reaches further).
        old_end = old_start;
        for (const SingNoteItem* item : std::as_const(moved)) {
            old_end = std::max(old_end, item->GetNote()->EndTick());
        }
        new_end = old_end + (new_start - old_start);
    }
    AddNoteEdits(set_text, parent);
    if (with_curves && ((old_start != new_start && old_end != new_end) || key_delta != 0)) {
        CommitMoveParams(old_start, old_end, new_start, new_end, key_delta, parent);
    }
    step.Commit();
}

void PianoState::AddNoteEdits(bool set_text, QUndoCommand* parent) {
    for (SingNoteItem* item : std::as_const(note_items)) {
        item->CommitTempEdit(set_text, parent);
    }
}

QList<std::shared_ptr<Note>> PianoState::SelectedNotesInSceneOrder() const {
    QList<std::shared_ptr<Note>> notes;
    if (!scene) {
        return notes;
    }
    for (QGraphicsItem* selected : scene->selectedItems()) {
        if (const auto* item = dynamic_cast<const SingNoteItem*>(selected)) {
            notes.append(item->GetNote());
        }
    }
    return notes;
}

void PianoState::ClearNoteSelection() {
    if (scene) {
        scene->clearSelection();
    }
}

void PianoState::EditNoteEnd(const std::shared_ptr<Note>& note, int end) {
    if (SingNoteItem* item = NoteItem(note)) {
        item->BeginTempEdit();
        item->SetEditWidth(end - item->EditStart());
    }
}

void PianoState::CommitMoveParams(int old_start, int old_end, int new_start, int new_end, int key_delta,
                                  QUndoCommand* parent) {
    LOG(INFO) << "vynoa::PianoState::CommitMoveParams";
    if (!pattern || old_start >= old_end || new_start >= new_end || old_start < 0 || new_start < 0) {
        return;
    }
    std::shared_ptr<CurveContainer> old_segment = pattern->GetCurveSegment(old_start, old_end - old_start);
    if (!old_segment) {
        old_segment = std::make_shared<CurveContainer>();
    }
    auto moved = std::make_shared<CurveContainer>(old_segment);
    QList<float>& pitch = moved->GetCurve(kCurvePitch);
    for (float& value : pitch) {
        if (value >= kLowestPitch && value <= kHighestPitch) {
            value += static_cast<float>(key_delta);
        }
    }
    auto blank = std::make_shared<CurveContainer>(old_end - old_start);
    std::shared_ptr<CurveContainer> before = pattern->GetCurveSegment(new_start, new_end - new_start);
    if (!before) {
        before = std::make_shared<CurveContainer>();
    }
    new SegmentCommand(pattern, old_segment, blank, old_start, parent);
    new SegmentCommand(pattern, before, moved, new_start, parent);
}

void PianoState::OnExcuteOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate) {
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
        if (!VNClipBoard::GetInstance()->SplitNotes(this)) {
            VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("操作失败，无经过时间轴音符"));
        }
        break;
    case VNClipBoard::OperateType::SelectAll:
        for (SingNoteItem* item : std::as_const(note_items)) {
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

void PianoState::CopySelectedNotes() {
    QList<std::shared_ptr<Note>> notes;
    for (const SingNoteItem* item : SelectedNoteItems()) {
        notes.append(item->GetNote());
    }
    if (!notes.isEmpty()) {
        VNClipBoard::GetInstance()->CopyNotes(notes, this);
    }
}

void PianoState::PasteNotes(bool clone) {
    if (!VNClipBoard::GetInstance()->PasteNotes(this, clone)) {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("粘贴失败，不能在此处进行操作"));
    }
}

void PianoState::DeleteSelectedNotes() {
    const QList<SingNoteItem*> selected = SelectedNoteItems();
    if (selected.isEmpty()) {
        return;
    }
    EditStep step(QStringLiteral("删除音符"), seams.push_command);
    if (!step.Open()) {
        return;
    }
    for (const SingNoteItem* item : selected) {
        auto* remove = new NoteChangedCmd(this, item->GetNote(), step.Parent());
        remove->SetRemove(true);
    }
    step.Commit();
}

void PianoState::MoveSelectedNotes(int ticks, int keys, bool snap) {
    if (!EditStep::GateOpen()) {
        return;
    }
    mover->MoveBy(ticks, keys, snap, nullptr);
    CommitNoteItems(true, true);
}

void PianoState::ToggleBreath(SingNoteItem* item) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!item || !pattern || !work || !EditStep::GateOpen()) {
        return;
    }
    const std::shared_ptr<Note>& note = item->GetNote();
    int length = -1;  // removed
    if (note->GetSpLen() <= 0) {
        const int pos = pattern->GetRealPos();
        const double start = work->TickToTime(pos + note->GetStart());
        const int index = pattern->IndexOfNote(note);
        const double room = index > 0
                                ? start - (work->TickToTime(pos + pattern->GetNote(index - 1)->GetStart()) + kShortestBreath)
                                : start - work->TickToTime(pos);
        const double seconds = std::min(kLongestBreath, room);
        if (seconds < kShortestBreath) {
            VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("无法在此处插入呼吸"));
            return;
        }
        length = work->TimeToTick(start) - work->TimeToTick(start - seconds);
    }
    item->BeginTempEdit();
    item->SetEditSpLen(length);
    CommitNoteItems(false, true);
}

void PianoState::ShowNoteMenu(SingNoteItem* item) {
    if (!item || !scene) {
        return;
    }
    auto* clipboard = VNClipBoard::GetInstance();
    QPointer<VNMenu> menu = new VNMenu(nullptr, VNMenu::kDefault);
    const QList<std::pair<QString, void (VNClipBoard::*)()>> edits = {
        {tr("剪切"), &VNClipBoard::Cut},   {tr("复制"), &VNClipBoard::Copy},
        {tr("粘贴"), &VNClipBoard::Paste}, {tr("克隆"), &VNClipBoard::Clone},
        {tr("删除"), &VNClipBoard::Delete}, {tr("分割"), &VNClipBoard::Split},
    };
    QList<std::pair<QAction*, std::function<void()>>> entries;
    for (const auto& edit : edits) {
        QAction* action = menu->addAction(edit.first);
        if (edit.second == &VNClipBoard::Paste) {
            action->setEnabled(clipboard->content_type() == static_cast<int>(VNClipBoard::FocusType::Piano));
        }
        entries.append({action, [this, clipboard, call = edit.second] {
                            // The clipboard hands the operation to the focused view.
                            if (view) {
                                view->setFocus(Qt::PopupFocusReason);
                            }
                            clipboard->set_focus_type(static_cast<int>(VNClipBoard::FocusType::Piano));
                            (clipboard->*call)();
                        }});
    }
    const std::shared_ptr<Note> note = item->GetNote();
    // Found again by its note when chosen: nothing may have kept the item.
    const auto item_of = [this, note] { return NoteItem(note); };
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
                        if (pattern) {
                            OpenLyricDialog(from_here, pattern->IndexOfNote(note));
                        }
                    }});
    menu->addSeparator();
    entries.append({menu->addAction(tr("升八度")), [this] { MoveSelectedNotes(0, kOctave, true); }});
    entries.append({menu->addAction(tr("降八度")), [this] { MoveSelectedNotes(0, -kOctave, true); }});

    QAction* chosen = menu->exec(QCursor::pos());
    std::function<void()> action;
    for (const auto& entry : std::as_const(entries)) {
        if (entry.first == chosen) {
            action = entry.second;
        }
    }
    delete menu.data();
    if (action) {
        action();
    }
}

void PianoState::OpenLyricDialog(const QString& title, int from_index) {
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
            EditWordManager::GetInstance()->ApplyWords(this, from_index, words);
        }
    });
    dialog->setModal(true);
    dialog->exec();
}

void PianoState::RepaintScene() {
    if (scene) {
        scene->update();
    }
}

}  // namespace vynoa
