/*
 * Keeps the state the track view's parts share: the scene item of each pattern, the selected
 * tracks, the axes, and the seams through which menus, dialogs and undo commands run. Edits gather
 * commands in an EditStep, which hands them to StepPush; the Sync methods add or delete scene
 * items, and signals carry track changes to the header list. The selection holds weak pointers to
 * tracks, not rows, so it stays with a track that moves. SetAxes must run before SetScene, which
 * connects only to the axes it finds. Patterns, imports and clipboard probes are left to helper
 * objects.
 */
#include "view/track/TrackState.h"

#include <QAction>
#include <QFileDialog>
#include <QGraphicsView>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QUndoCommand>

#include <algorithm>
#include <utility>

#include "common/Constants.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/diagnostics/SentryCenter.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/module/PianoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/works/WorkServices.h"
#include "view/common/FileDialogFolders.h"
#include "view/common/VnToast.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/track/AudioPatternItem.h"
#include "view/track/SingPatternItem.h"
#include "view/track/TrackClipTarget.h"
#include "view/track/TrackHeadActions.h"
#include "view/track/TrackImports.h"
#include "view/track/TrackPatternActions.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackWidget.h"
#include "view/undo/EditStep.h"
#include "view/undo/GestureHost.h"
#include "view/undo/command/PatternChangedCmd.h"
#include "view/undo/command/TrackChangedCmd.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/track/TrackColorPalette.h"

namespace vynoa {

namespace {

// The piano roll draws every singing pattern (the open one's notes, the
// others' behind them): it hears of each one that comes, goes or moves.
void TellPiano(const std::shared_ptr<Pattern>& pattern) {
    // The type is checked before the static cast, which would be wrong for an audio pattern; those
    // go by without a signal. The pattern must not be null.
    if (pattern->GetType() == Track::kSing) {
        emit PianoModuleService::GetInstance()->UpdatePattern(std::static_pointer_cast<SingPattern>(pattern));
    }
}

}  // namespace

TrackState::TrackState(QObject* parent)
    : QObject(parent),
      imports(std::make_unique<TrackImports>(this)),
      clip_target(std::make_unique<TrackClipTarget>(this)),
      pattern_actions(std::make_unique<TrackPatternActions>(this)) {
    // GestureHost and TrackHeadActions get StepPush, which looks this seam up at each push rather
    // than copying it, so a seam replaced later also serves these two.
    seams.push_command = EditStep::HubPush();
    gestures = new GestureHost(StepPush(), GestureHost::Gate::kGated, this);
    head_actions = std::make_unique<TrackHeadActions>(this, StepPush());
    seams.run_menu = [](QMenu* menu, QPoint pos) { return menu->exec(pos); };
    seams.run_dialog = [](QDialog* dialog) { dialog->exec(); };
    seams.choose_open_file = [this](const QString& caption, const QString& filter) {
        // Each kind of import starts where its last file was chosen.
        const FileDialogFolders::Kind kind = filter.contains(AUDIO_IMPORT_FILTER) ? FileDialogFolders::Kind::kAudio
                                                                                  : FileDialogFolders::Kind::kMidi;
        // Deleted on close, like every dialog of the view; the guard tells.
        QPointer<QFileDialog> dialog = new QFileDialog(view, caption, FileDialogFolders::StartFolder(kind), filter);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        // Stays empty when the dialog is cancelled. The handler below writes to this local by
        // reference, which holds because exec returns only after the dialog is finished and the
        // dialog is deleted before the function ends.
        QString path;
        connect(dialog, &QFileDialog::fileSelected, this, [&path](const QString& chosen) { path = chosen; });
        dialog->exec();
        delete dialog.data();
        FileDialogFolders::RememberFile(kind, path);
        return path;
    };
    seams.post_event = [](const SentryEvent& event) { SentryCenter::GetInstance()->PostEvent(event); };
    // These three questions come back without an answer until the seams are replaced.
    seams.ask_tempo = [] { return std::optional<double>(); };
    seams.ask_time_signature = [] { return std::optional<std::pair<int, int>>(); };
    seams.ask_transpose = [](int) { return std::optional<int>(); };
    connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, this,
            [this](const WorkRenderingResponseEvent& event) {
                // A singing fragment was delivered: the singing items show
                // their new rendering state.
                if (event.GetType() == WorkRenderingResponseEvent::kSingingFragmentDone) {
                    RepaintScene();
                }
            });
}

// The imports cancel a running audio import, the clipboard target takes its
// probes back.
TrackState::~TrackState() {
    // A gesture still running puts back what it wrote while this is whole.
    gestures->Abort();
    // Reset by hand, so the head actions go while the other members, which are destroyed only
    // after this body, still exist.
    head_actions.reset();
}

void TrackState::SetAxes(ScaledXAxis* x, TrackScaleYAxis* y) {
    x_axis = x;
    y_axis = y;
}

// Call once the axes are set: a null axis is skipped here and not connected later, so items would
// then not follow its scale.
void TrackState::SetScene(TrackScene* new_scene) {
    scene = new_scene;
    connect(AudioBridge::GetInstance(), &AudioBridge::RefreshAudioPatternResult, this,
            [this](std::shared_ptr<Pattern> pattern) {
                // The result may arrive for a pattern that has no item in the scene, so the lookup
                // can give null.
                if (BasePatternItem* item = GetPatternItem(pattern)) {
                    item->RefreshGeometry();
                }
            });
    if (x_axis) {
        connect(x_axis, &BaseScale::ScaleChanged, this, &TrackState::RefreshAllPatternItems);
    }
    if (y_axis) {
        // A changed track height moves and resizes the items, and also makes what the view has
        // cached for its background stale; the cache is dropped and the viewport repainted, since
        // refreshing items alone would leave the old drawing behind them.
        connect(y_axis, &TrackScaleYAxis::TrackHeightChanged, this, [this] {
            RefreshAllPatternItems();
            if (view) {
                view->resetCachedContent();
                view->viewport()->update();
            }
        });
        connect(y_axis, &BaseScale::ScaleChanged, this, &TrackState::RefreshAllPatternItems);
    }
    clip_target->InstallProbes();
}

// ---- Pattern items ----

BasePatternItem* TrackState::GetPatternItem(const std::shared_ptr<Pattern>& pattern) const {
    return pattern_items.value(pattern, nullptr);
}

QList<BasePatternItem*> TrackState::GetPatternItems() const {
    return pattern_items.values();
}

QList<BasePatternItem*> TrackState::GetSelectedPatternItems() const {
    QList<BasePatternItem*> items = pattern_items.values();
    // Filters the copy that values() returned; the map itself keeps its items.
    items.removeIf([](const BasePatternItem* item) { return !item->isSelected(); });
    return items;
}

void TrackState::RefreshAllPatternItems() {
    // Each track's row looked up once for all its items.
    QHash<const Track*, int> rows;
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        const QList<std::shared_ptr<Track>> tracks = work->GetTracks();
        rows.reserve(tracks.size());
        for (int row = 0; row < tracks.size(); ++row) {
            rows.insert(tracks.at(row).get(), row);
        }
    }
    for (BasePatternItem* item : std::as_const(pattern_items)) {
        // An item whose track is not in the open work, or any item while no work is open, gets row
        // -1. Taking the rows from the hash spares a search through the tracks for each item,
        // which counts here because this runs on each scale change.
        item->RefreshGeometryAt(rows.value(item->GetTrack().get(), -1));
    }
}

void TrackState::SelectPatternItem(const std::shared_ptr<Pattern>& pattern) {
    BasePatternItem* item = GetPatternItem(pattern);
    if (!item || !scene) {
        return;
    }
    // The flag is down just while the selection changes, first to nothing and then to this item,
    // and is raised again at the end. Nothing between may return early, or it would stay down.
    piano_follow = false;
    scene->clearSelection();
    item->setSelected(true);
    piano_follow = true;
}

void TrackState::UpdatePatternItem(const std::shared_ptr<Pattern>& pattern) {
    BasePatternItem* item = GetPatternItem(pattern);
    if (!item) {
        return;
    }
    item->RefreshGeometry();
    // The item is refreshed first, then the piano roll hears of a singing pattern. A pattern
    // without an item returns above, so the piano roll is not told of it here.
    TellPiano(pattern);
}

void TrackState::SyncTrackItems(const std::shared_ptr<Track>& track, bool remove) {
    SyncTrackToScene(track, remove);
}

void TrackState::TrackHeadAdded(int index, const std::shared_ptr<Track>& track) {
    // The index is the track's own row in the work. The header list adds one to it for the lane
    // headers in its row 0, so track 2 lands in list row 3.
    emit AddSingerToList(index, track);
}

void TrackState::TrackHeadRemoved(int index, const std::shared_ptr<Track>& track) {
    emit RemoveSingerToList(index, track);
}

void TrackState::TrackMoved(int before, int after) {
    emit SnChangeTrackSingerIndex(before, after);
}

void TrackState::SyncPatternItem(const std::shared_ptr<Track>& track, const std::shared_ptr<Pattern>& pattern,
                                 bool remove, bool select) {
    SyncPatternToScene(track, pattern, remove, select);
}

void TrackState::TrackSettingsChanged(const std::shared_ptr<Track>& track) {
    emit SnTrackParamsUpdate(track);
}

// ---- Track selection ----

bool TrackState::IsSelectedTrackIndex(int index) const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const std::shared_ptr<Track> track = work ? work->GetTrack(index) : nullptr;
    return IsSelectedTrack(track);
}

bool TrackState::IsSelectedTrack(const std::shared_ptr<Track>& track) const {
    // A null track has to be turned away here: the weak pointer of a deleted track also locks to
    // null, and the comparison below would take the two for equal.
    if (!track) {
        return false;
    }
    return std::any_of(selected_tracks.cbegin(), selected_tracks.cend(),
                       [&track](const std::weak_ptr<Track>& weak) { return weak.lock() == track; });
}

void TrackState::AddSelectedTrackIndex(int index) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const std::shared_ptr<Track> track = work ? work->GetTrack(index) : nullptr;
    // A track already selected is not added again, so the list holds each track at most once;
    // RemoveSelectedTrackIndex relies on that when it erases just the first match.
    if (track && !IsSelectedTrackIndex(index)) {
        selected_tracks.append(track);
    }
}

void TrackState::RemoveSelectedTrackIndex(int index) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const std::shared_ptr<Track> track = work ? work->GetTrack(index) : nullptr;
    if (!track) {
        return;
    }
    const auto found = std::find_if(selected_tracks.begin(), selected_tracks.end(),
                                    [&track](const std::weak_ptr<Track>& weak) { return weak.lock() == track; });
    if (found != selected_tracks.end()) {
        selected_tracks.erase(found);
    }
}

void TrackState::ClearSelectedTrackIndexes() {
    // Emits nothing: a caller that changes the selection sends SnSelectedTrackIndexChanged itself
    // once it is done, as the header list does after a drop.
    selected_tracks.clear();
}

QList<int> TrackState::SelectedTrackIndexes() const {
    QList<int> rows;
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return rows;
    }
    for (const std::weak_ptr<Track>& weak : selected_tracks) {
        // Rows are worked out afresh on each call, so they are right after a reorder. Tracks that
        // are gone or not in this work give no row. The order is that of selecting: picking row 3
        // and then row 1 gives 3, 1, so sort before relying on ascending rows.
        const int row = work->IndexOfTrack(weak.lock());
        if (row >= 0) {
            rows.append(row);
        }
    }
    return rows;
}

int TrackState::SelectedTrackCount() const {
    // Counts only tracks that still have a row in the open work, so it can be lower than the
    // number of stored pointers.
    return static_cast<int>(SelectedTrackIndexes().size());
}

// ---- Tracks ----

bool TrackState::HasRoomForTrack() const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return false;
    }
    // The limit is tested before the track is made, so the last one allowed is the one that brings
    // the count to kMaxTracks. Only reaching the limit shows a toast; having no open work fails
    // silently. The Create methods do not check this themselves, so their other callers must.
    if (work->GetTrackCount() >= kMaxTracks) {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("达到轨道上限，无法继续添加"));
        return false;
    }
    return true;
}

bool TrackState::AddNewSingTrack(QString singer) {
    if (!HasRoomForTrack()) {
        return false;
    }
    // A null command makes the new track an undo step of its own, and -1 puts it after the last
    // track.
    CreateNewSingTrack(std::move(singer), nullptr, -1);
    return true;
}

bool TrackState::AddNewAudioTrack() {
    if (!HasRoomForTrack()) {
        return false;
    }
    CreateNewAudioTrack(nullptr, -1);
    return true;
}

std::shared_ptr<Track> TrackState::CreateNewSingTrack(QString singer, QUndoCommand* cmd, int index) {
    const QString lookup = singer.isEmpty() ? SingerCenter::kDefaultSingerId : singer;
    const std::shared_ptr<AISinger> found = SingerCenter::GetInstance()->GetSingerById(lookup);
    // An unknown id falls back to the default singer's id, so the track does not keep an id that
    // the center cannot find. Its name is then the placeholder below, as there is no singer to
    // take one from.
    const QString singer_id = found ? found->GetId() : SingerCenter::kDefaultSingerId;
    const QString color = TrackColorPalette::Instance()->GetNextColor(-1);
    auto track = std::make_shared<SingTrack>(color, singer_id);
    track->SetName(found ? found->GetName() : tr("未命名"));
    // Only a track added as its own step starts with a pattern. Under a parent command it is
    // returned without one, and the caller fills it as needed.
    if (!cmd) {
        track->AddPattern(std::make_shared<SingPattern>(0, kNewPatternTicks));
    }
    AddTrackCommand(track, cmd, index);
    return track;
}

std::shared_ptr<Track> TrackState::CreateNewAudioTrack(QUndoCommand* cmd, int index) {
    auto track = std::make_shared<AudioTrack>();
    track->SetName(tr("音频轨"));
    AddTrackCommand(track, cmd, index);
    return track;
}

void TrackState::AddTrackCommand(const std::shared_ptr<Track>& track, QUndoCommand* cmd, int index) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // The condition groups as (index == -1 && work). With three tracks in the work, -1 becomes row
    // 3, just past the last; any other index is kept, and without a work -1 stays -1.
    const int row = index == -1 && work ? work->GetTrackCount() : index;
    if (cmd) {
        // Under a parent the caller pushes.
        auto* command = new TrackChangedCmd(this, track, cmd);
        // The command belongs to its parent from construction on, so nothing is pushed or deleted
        // here; it takes effect when the parent is pushed.
        command->SetRemove(false, row);
        return;
    }
    // Alone it is a step of its own. Adding a track has never waited for
    // the editing gate: a new track holds nothing a pass renders.
    EditStep step(QStringLiteral("添加轨道"), StepPush());
    step.OpenUngated();
    auto* command = new TrackChangedCmd(this, track, step.Parent());
    command->SetRemove(false, row);
    step.Commit();
}

// ---- Patterns ----

void TrackState::CreateNewSingPattern(std::shared_ptr<SingTrack> track, int tick) {
    pattern_actions->CreateNewSingPattern(track, tick);
}

void TrackState::ShowPatternMenu(BasePatternItem* item) {
    Q_UNUSED(item);
    pattern_actions->ShowPatternMenu();
}

void TrackState::MuteSelectedPattern() {
    pattern_actions->MuteSelectedPattern();
}

void TrackState::PatternRename() {
    pattern_actions->PatternRename();
}

void TrackState::AudioPatternToneChanged() {
    pattern_actions->AudioPatternToneChanged();
}

// ---- Imports ----

void TrackState::ImportMidiForFileSelectDialog(std::shared_ptr<SingTrack> track, int tick) {
    imports->ImportMidiForFileSelectDialog(std::move(track), tick);
}

void TrackState::HandleMidiImport(QString path, std::shared_ptr<SingTrack> track, int tick) {
    imports->HandleMidiImport(path, std::move(track), tick);
}

void TrackState::ImportAudioForFileSelectDialog(std::shared_ptr<AudioTrack> track, int tick) {
    imports->ImportAudioForFileSelectDialog(std::move(track), tick);
}

void TrackState::HandleAudioImport(QString path, std::shared_ptr<AudioTrack> track, int tick) {
    imports->HandleAudioImport(path, std::move(track), tick);
}

void TrackState::CancelAudioImport() {
    imports->CancelAudioImport();
}

// ---- Scene sync ----

void TrackState::SyncAllTrackToScene(bool is_new_works) {
    // The scene owns the items; clearing it deletes them.
    pattern_items.clear();
    // The map is emptied before this, so nothing that runs during the clearing can look up an item
    // that is already deleted.
    if (scene) {
        scene->clear();
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (is_new_works) {
        // Another work: its tracks are other objects, and an audio file read
        // for the last one is not wanted any more.
        selected_tracks.clear();
        CancelAudioImport();
    }
    if (work && scene) {
        // Each item placed at its track's row as the loop knows it; the
        // scene's extent and the view follow once, below.
        const QList<std::shared_ptr<Track>> tracks = work->GetTracks();
        for (int row = 0; row < tracks.size(); ++row) {
            if (const auto pattern_track = std::dynamic_pointer_cast<PatternTrack>(tracks.at(row))) {
                for (const std::shared_ptr<Pattern>& pattern : pattern_track->GetPatterns()) {
                    AddPatternItem(pattern_track, pattern, row);
                }
            }
        }
        RepaintScene();
    }
    if (is_new_works) {
        if (view) {
            view->SetScaleX(1.0);
            view->ScrollTickToViewX(0, 0);
        }
        // The header list is rebuilt only for another work. When the same work is synced again its
        // rows stay, and single track changes reach it through the add, remove and move signals.
        emit SnSyncTracksToSingerList();
        if (scene) {
            // The first item made: the first pattern of the first track
            // that has patterns.
            const QList<QGraphicsItem*> items = scene->items(Qt::AscendingOrder);
            // The cast is unchecked: it needs every item in the scene to be a BasePatternItem.
            // AddPatternEdits rests on the same rule, so an item of another kind added to the
            // scene would break both.
            auto* first = items.isEmpty() ? nullptr : static_cast<BasePatternItem*>(items.first());
            if (first && first->GetTrack()->GetType() == Track::kSing) {
                first->setSelected(true);
                emit PianoModuleService::GetInstance()->SwitchPattern(
                    std::static_pointer_cast<SingTrack>(first->GetTrack()),
                    std::static_pointer_cast<SingPattern>(first->GetPattern()));
            }
        }
    }
    if (scene) {
        // The scene's extent is set before the view is resized to it.
        scene->SyncSceneRect();
    }
    if (view) {
        view->ForceResize();
    }
}

void TrackState::SyncTrackToScene(std::shared_ptr<Track> track, bool is_delete) {
    const auto pattern_track = std::dynamic_pointer_cast<PatternTrack>(track);
    if (!pattern_track) {
        return;
    }
    for (const std::shared_ptr<Pattern>& pattern : pattern_track->GetPatterns()) {
        // Adding and removing share this path; need_select is false, so bringing a track back
        // leaves its items unselected.
        SyncPatternToScene(track, pattern, is_delete, false);
    }
    if (is_delete) {
        // A track that leaves the work leaves the selection with it.
        selected_tracks.removeIf([&track](const std::weak_ptr<Track>& weak) {
            const std::shared_ptr<Track> selected = weak.lock();
            // Expired pointers are swept out along with the removed track.
            return !selected || selected == track;
        });
    }
    if (scene) {
        scene->SyncSceneRect();
    }
    if (view) {
        view->ForceResize();
    }
}

void TrackState::SyncPatternToScene(std::shared_ptr<Track> track, std::shared_ptr<Pattern> pattern, bool is_delete,
                                    bool need_select) {
    if (!pattern || !scene) {
        return;
    }
    if (is_delete) {
        // take() removes the entry and returns its item, or null if there was none, so deleting a
        // pattern twice does no harm. removeItem hands the item's ownership back to the caller,
        // which is why it is deleted here.
        BasePatternItem* item = pattern_items.take(pattern);
        if (item) {
            scene->removeItem(item);
            delete item;
        }
    } else if (!pattern_items.contains(pattern)) {
        auto pattern_track = std::dynamic_pointer_cast<PatternTrack>(track);
        if (!pattern_track) {
            return;
        }
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        BasePatternItem* item = AddPatternItem(pattern_track, pattern, work ? work->IndexOfTrack(track) : -1);
        if (need_select) {
            item->setSelected(true);
        }
    }
    // Reached for an add and a removal alike, even when the item was already there or already
    // gone.
    TellPiano(pattern);
    RepaintScene();
}

BasePatternItem* TrackState::AddPatternItem(const std::shared_ptr<PatternTrack>& track,
                                            const std::shared_ptr<Pattern>& pattern, int row) {
    BasePatternItem* item = nullptr;
    // The caller must have checked that the scene is set, as both callers do, and that the pattern
    // has no item yet: a second one would replace the first in the map and leave that one in the
    // scene, out of reach.
    if (pattern->GetType() == Track::kSing) {
        item = new SingPatternItem(this, track, pattern, nullptr);
    } else {
        item = new AudioPatternItem(this, track, pattern, nullptr);
    }
    pattern_items.insert(pattern, item);
    // Back in the song: rendering takes it again.
    pattern->SetChanged(true);
    scene->addItem(item);
    item->RefreshGeometryAt(row);
    return item;
}

// ---- Commit ----

void TrackState::CommitPatternItems(bool set_text, QUndoCommand* parent) {
    if (!scene) {
        return;
    }
    EditStep step(QString(), StepPush());
    // With a parent the edits join the caller's step. Without one they form their own, and if that
    // step cannot be opened nothing is written and the items keep their temporary edits.
    if (parent) {
        step.Adopt(parent);
    } else if (!step.Open()) {
        return;
    }
    AddPatternEdits(set_text, step.Parent());
    step.Commit();
}

// ---- The items' edit copies and deletion ----

void TrackState::AddPatternEdits(bool set_text, QUndoCommand* parent) {
    if (!scene) {
        return;
    }
    for (QGraphicsItem* item : scene->items(Qt::DescendingOrder)) {
        static_cast<BasePatternItem*>(item)->CommitTempEdit(set_text, parent);
    }
}

void TrackState::DeleteSelectedTracks() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    EditStep step(tr("删除轨道"), StepPush());
    if (!step.Open()) {
        return;
    }
    // Rows run from the bottom up, so removing one leaves the numbers of those still to come
    // unchanged. With rows 1 and 3 selected, row 3 goes first and row 1 is still row 1; upwards,
    // removing row 1 would turn row 3 into row 2. Undo runs the child commands in reverse, putting
    // row 1 back before row 3.
    for (int row = work->GetTrackCount() - 1; row >= 0; --row) {
        if (!IsSelectedTrackIndex(row)) {
            continue;
        }
        // Deselecting looks the track up by its row, so it has to happen while the track is still
        // in the work.
        RemoveSelectedTrackIndex(row);
        auto* command = new TrackChangedCmd(this, work->GetTrack(row), step.Parent());
        command->SetRemove(true, row);
    }
    step.Commit();
}

// ---- Menus ----

int TrackState::RunMenu(QMenu* menu, QPoint pos) {
    // Takes over the menu, which must come from new. The guard turns null if the menu is destroyed
    // while it runs; the chosen action may have died with it, so it is not looked up then.
    QPointer<QMenu> guard(menu);
    QAction* chosen = seams.run_menu ? seams.run_menu(menu, pos) : nullptr;
    // The result is the action's position in the menu, counting separators too: choosing the third
    // entry gives 2. It is -1 when nothing was chosen. It must be read before the delete below,
    // which takes the menu's own actions along.
    const int index = guard && chosen ? static_cast<int>(guard->actions().indexOf(chosen)) : -1;
    delete guard.data();
    return index;
}

// ---- Helpers ----

std::function<void(QUndoCommand*)> TrackState::StepPush() {
    return [this](QUndoCommand* command) {
        // Each command handed in changes owner here: the seam takes it, or it is deleted when
        // there is no seam. A caller must not touch it afterwards. The function holds this
        // object's pointer, so it must not be called once the state is gone.
        if (seams.push_command) {
            seams.push_command(command);
        } else {
            delete command;
        }
    };
}

void TrackState::RepaintScene() {
    if (scene) {
        scene->update();
    }
}

}  // namespace vynoa
