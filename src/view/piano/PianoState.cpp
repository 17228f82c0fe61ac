#include "view/piano/PianoState.h"

#include <QDebug>
#include <QGraphicsView>
#include <QUndoCommand>

#include <glog/logging.h>

#include <algorithm>
#include <utility>

#include "models/audio/AudioControl.h"
#include "models/log/AppLogLine.h"
#include "models/provider/ModelProvider.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/PianoClipTarget.h"
#include "view/piano/PianoNoteActions.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/PitchLineEditor.h"
#include "view/piano/SingNoteItem.h"
#include "view/undo/EditStep.h"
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
// What a remembered range of keys may be off by, read back from pixels.
constexpr double kKeysRounding = 0.01;
}  // namespace

PianoState::PianoState(QObject* parent)
    : QObject(parent),
      note_actions(std::make_unique<PianoNoteActions>(this)),
      clip_target(std::make_unique<PianoClipTarget>(this)) {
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
}

// The clipboard target takes its probe back.
PianoState::~PianoState() {
    // A gesture still running puts back what it wrote while this is whole.
    gestures->Abort();
}

void PianoState::SetAxes(ScaledXAxis* x, PianoScaleYAxis* y) {
    x_axis = x;
    y_axis = y;
}

void PianoState::SetScene(PianoScene* new_scene) {
    scene = new_scene;
    connect(EditWordManager::GetInstance(), &EditWordManager::EditModeChanged, this, &PianoState::UpdateLyricTexts);
    // The time zoom places every note again; the key height is the view's
    // vertical scale and places none.
    if (x_axis) {
        connect(x_axis, &BaseScale::ScaleChanged, this, &PianoState::UpdateAllNoteItems);
    }
    if (!scene) {
        return;
    }
    clip_target->InstallProbe();
    PianoNoteActions* actions = note_actions.get();
    connect(scene, &QGraphicsScene::selectionChanged, actions, &PianoNoteActions::UpdateShortcuts);
    // Typing a lyric must not move the notes.
    connect(EditWordManager::GetInstance(), &EditWordManager::EditModeChanged, actions,
            &PianoNoteActions::UpdateShortcuts);
    note_actions->CreateShortcuts(view);
    note_actions->UpdateShortcuts();
}

void PianoState::DetachView() {
    // The gestures write into the scene's items.
    gestures->Abort();
    if (scene) {
        disconnect(scene, nullptr, this, nullptr);
        disconnect(scene, nullptr, note_actions.get(), nullptr);
        clip_target->RemoveProbe();
    }
    // Children of the view and the scene, deleted with them.
    note_actions->ForgetShortcuts();
    note_items.clear();
    selected_note_items = 0;
    scene = nullptr;
    view = nullptr;
}

bool PianoState::HasSelectedNoteItem() const {
    return scene && selected_note_items > 0;
}

void PianoState::NoteItemSelectionChanging(bool selected) {
    selected_note_items += selected ? 1 : -1;
}

int PianoState::TickInPattern(int tick) const {
    return pattern ? tick - pattern->GetRealPos() : 0;
}

int PianoState::TickInSong(int tick) const {
    return pattern ? tick + pattern->GetRealPos() : tick;
}

QList<SingNoteItem*> PianoState::SortedNoteItems() const {
    const auto by_start = [](const SingNoteItem* a, const SingNoteItem* b) {
        return a->GetNote()->GetStart() < b->GetNote()->GetStart();
    };
    QList<SingNoteItem*> items;
    if (pattern) {
        items.reserve(note_items.size());
        for (const std::shared_ptr<Note>& note : pattern->GetNotes()) {
            if (SingNoteItem* item = note_items.value(note.get(), nullptr)) {
                items.append(item);
            }
        }
    }
    // Every item has its note in the pattern; should one not, all are
    // sorted as they are.
    if (items.size() != note_items.size()) {
        items = note_items.values();
    }
    // Within an edit step the pattern may not be sorted yet.
    if (!std::is_sorted(items.begin(), items.end(), by_start)) {
        std::sort(items.begin(), items.end(), by_start);
    }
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
    if (!note || note_items.contains(note.get()) || !scene) {
        return;
    }
    auto* item = new SingNoteItem(this, note, nullptr);
    note_items.insert(note.get(), item);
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
    SingNoteItem* item = note_items.take(note.get());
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

void PianoState::CurveTicksChanged(const std::shared_ptr<SingPattern>& changed, int first, int last) {
    if (!changed || changed != pattern || !scene) {
        CurvesChanged();
        return;
    }
    // An undo of a stroke repaints what the stroke did: its columns.
    scene->GetPitchLineEditor()->RepaintTicks(first, last);
    emit SnCurveTicksChanged(first, last);
}

void PianoState::UpdateNoteItem(const std::shared_ptr<Note>& note) {
    if (SingNoteItem* item = note_items.value(note.get(), nullptr)) {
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
    if (!changed) {
        return;
    }
    if (changed != pattern) {
        // Came, went or moved: its notes behind the open pattern's.
        RepaintOtherPatterns();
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
    // A gesture writes into the items about to go.
    gestures->Abort();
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
        scene->clear();
    }
    if (pattern) {
        for (const std::shared_ptr<Note>& note : pattern->GetNotes()) {
            AddNoteItem(note, false);
        }
        FitViewToPattern();
    }
    // The pattern left joins the others behind the notes, the one opened
    // leaves them.
    RepaintOtherPatterns();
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
        // A range of fewer than two octaves is the user's own closer zoom.
        const double keys = range.high_pitch - range.low_pitch;
        view->ChooseKeyFactor(viewport.height() / kKeyUnitSize / keys,
                              keys < PianoWidget::kKeysInSight - kKeysRounding);
        view->AlignPitchToY(range.high_pitch, 0);
        return;
    }
    view->SetScaleX(1.0);
    view->ChooseKeyFactor(1.0, false);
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
    AddNoteItemEdits(with_curves, set_text, step.Parent());
    step.Commit();
}

void PianoState::AddNoteItemEdits(bool with_curves, bool set_text, QUndoCommand* parent) {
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
}

void PianoState::AddNoteEdits(bool set_text, QUndoCommand* parent) {
    // In the notes' order, so that a step's children are.
    for (SingNoteItem* item : SortedNoteItems()) {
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
    // The moved stretch shares the old one's curves; its pitch follows the
    // key change where it is sung, and is copied only then (a curve nobody
    // edited stays shared all along, see CurveContainer::SetSegment).
    auto moved = std::make_shared<CurveContainer>(*old_segment);
    const auto sung = [](float value) { return value >= kLowestPitch && value <= kHighestPitch; };
    const QList<float>& old_pitch = old_segment->GetCurve(kCurvePitch);
    if (key_delta != 0 && std::any_of(old_pitch.cbegin(), old_pitch.cend(), sung)) {
        for (float& value : moved->GetCurve(kCurvePitch)) {
            if (sung(value)) {
                value += static_cast<float>(key_delta);
            }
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

// ---- Handed to the note actions ----

void PianoState::ShowNoteMenu(SingNoteItem* item) {
    note_actions->ShowNoteMenu(item);
}

void PianoState::OpenLyricDialog(const QString& title, int from_index) {
    note_actions->OpenLyricDialog(title, from_index);
}

const QList<QShortcut*>& PianoState::Shortcuts() const {
    return note_actions->Shortcuts();
}

void PianoState::RepaintScene() {
    if (scene) {
        scene->update();
    }
}

void PianoState::RepaintOtherPatterns() {
    // They are painted with the background, which the view keeps as a
    // picture that a repaint of the scene shows again unchanged.
    if (scene) {
        scene->invalidate(scene->sceneRect(), QGraphicsScene::BackgroundLayer);
    }
}

}  // namespace vynoa
