#include "view/track/TrackState.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsView>
#include <QMenu>
#include <QPointer>
#include <QUndoCommand>

#include <algorithm>
#include <utility>

#include "common/Constants.h"
#include "common/FileUtils.h"
#include "midi/works/MidiImport.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/audio/AudioImporter.h"
#include "view/undo/EditStep.h"
#include "models/diagnostics/SentryCenter.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/midi/MidiImportRecords.h"
#include "models/module/PianoModuleService.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/records/SimpleMidiTrack.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/works/WorkServices.h"
#include "view/common/FileDialogFolders.h"
#include "view/common/OpEditDialog.h"
#include "view/common/VNMenu.h"
#include "view/common/VnToast.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/midi/ImportMidiDialog.h"
#include "view/track/AudioImportPanel.h"
#include "view/track/AudioPatternItem.h"
#include "view/track/SingPatternItem.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackWidget.h"
#include "view/undo/command/PatternChangedCmd.h"
#include "view/undo/command/PatternToneCmd.h"
#include "view/undo/command/SongTempoEditCommand.h"
#include "view/undo/command/TrackChangedCmd.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/track/TrackColorPalette.h"
#include "works/bean/WorkLimits.h"

namespace vynoa {

TrackState::TrackState(QObject* parent) : QObject(parent) {
    seams.push_command = EditStep::HubPush();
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
        QString path;
        connect(dialog, &QFileDialog::fileSelected, this, [&path](const QString& chosen) { path = chosen; });
        dialog->exec();
        delete dialog.data();
        FileDialogFolders::RememberFile(kind, path);
        return path;
    };
    seams.post_event = [](const SentryEvent& event) { SentryCenter::GetInstance()->PostEvent(event); };
    seams.ask_tempo = [] { return std::optional<double>(); };
    seams.ask_time_signature = [] { return std::optional<std::pair<int, int>>(); };
    seams.ask_transpose = [](int) { return std::optional<int>(); };
    // The editor window's import entries: playback stops before the file
    // dialog, and the file goes into new tracks from the song's start.
    auto* control = AudioControl::GetInstance();
    connect(control, &AudioControl::ImportAudio, this, [this, control] {
        emit control->ForcePause();
        ImportAudioForFileSelectDialog({}, 0);
    });
    connect(control, &AudioControl::ImportMidi, this, [this, control] {
        emit control->ForcePause();
        ImportMidiForFileSelectDialog({}, 0);
    });
    // Each handler ignores the other focus values.
    connect(VNClipBoard::GetInstance(), &VNClipBoard::ExcuteOperate, this, &TrackState::OnTrackListOperate);
    connect(VNClipBoard::GetInstance(), &VNClipBoard::ExcuteOperate, this, &TrackState::OnPatternOperate);
    connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, this,
            [this](const WorkRenderingResponseEvent& event) {
                // A singing fragment was delivered: the singing items show
                // their new rendering state.
                if (event.GetType() == WorkRenderingResponseEvent::kSingingFragmentDone) {
                    RepaintScene();
                }
            });
}

TrackState::~TrackState() {
    // Nobody is left to place what the import reads.
    CancelAudioImport();
    // The probes ask this state; the clipboard outlives it.
    if (scene) {
        auto* clipboard = VNClipBoard::GetInstance();
        clipboard->SetPatternSelectionFunc({});
        clipboard->SetTrackSelectionFunc({});
    }
}

void TrackState::SetAxes(ScaledXAxis* x, TrackScaleYAxis* y) {
    x_axis = x;
    y_axis = y;
}

void TrackState::SetScene(TrackScene* new_scene) {
    scene = new_scene;
    connect(AudioBridge::GetInstance(), &AudioBridge::RefreshAudioPatternResult, this,
            [this](std::shared_ptr<Pattern> pattern) {
                if (BasePatternItem* item = GetPatternItem(pattern)) {
                    item->RefreshGeometry();
                }
            });
    if (x_axis) {
        connect(x_axis, &BaseScale::ScaleChanged, this, &TrackState::RefreshAllPatternItems);
    }
    if (y_axis) {
        connect(y_axis, &TrackScaleYAxis::TrackHeightChanged, this, [this] {
            RefreshAllPatternItems();
            if (view) {
                view->resetCachedContent();
                view->viewport()->update();
            }
        });
        connect(y_axis, &BaseScale::ScaleChanged, this, &TrackState::RefreshAllPatternItems);
    }
    auto* clipboard = VNClipBoard::GetInstance();
    clipboard->SetPatternSelectionFunc([this] { return scene && !scene->selectedItems().isEmpty(); });
    clipboard->SetTrackSelectionFunc([this] { return SelectedTrackCount() > 0; });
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
    items.removeIf([](const BasePatternItem* item) { return !item->isSelected(); });
    return items;
}

void TrackState::RefreshAllPatternItems() {
    for (BasePatternItem* item : std::as_const(pattern_items)) {
        item->RefreshGeometry();
    }
}

void TrackState::SelectPatternItem(const std::shared_ptr<Pattern>& pattern) {
    BasePatternItem* item = GetPatternItem(pattern);
    if (!item || !scene) {
        return;
    }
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
    if (pattern->GetType() == Track::kSing) {
        emit PianoModuleService::GetInstance()->UpdatePattern(std::static_pointer_cast<SingPattern>(pattern));
    }
}

void TrackState::SyncTrackItems(const std::shared_ptr<Track>& track, bool remove) {
    SyncTrackToScene(track, remove);
}

void TrackState::TrackHeadAdded(int index, const std::shared_ptr<Track>& track) {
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
    if (!track) {
        return false;
    }
    return std::any_of(selected_tracks.cbegin(), selected_tracks.cend(),
                       [&track](const std::weak_ptr<Track>& weak) { return weak.lock() == track; });
}

void TrackState::AddSelectedTrackIndex(int index) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const std::shared_ptr<Track> track = work ? work->GetTrack(index) : nullptr;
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
    selected_tracks.clear();
}

QList<int> TrackState::SelectedTrackIndexes() const {
    QList<int> rows;
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return rows;
    }
    for (const std::weak_ptr<Track>& weak : selected_tracks) {
        const int row = work->IndexOfTrack(weak.lock());
        if (row >= 0) {
            rows.append(row);
        }
    }
    return rows;
}

int TrackState::SelectedTrackCount() const {
    return static_cast<int>(SelectedTrackIndexes().size());
}

// ---- Tracks ----

bool TrackState::HasRoomForTrack() const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return false;
    }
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
    const QString singer_id = found ? found->GetId() : SingerCenter::kDefaultSingerId;
    const QString color = TrackColorPalette::Instance()->GetNextColor(-1);
    auto track = std::make_shared<SingTrack>(color, singer_id);
    track->SetName(found ? found->GetName() : tr("未命名"));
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
    auto* command = new TrackChangedCmd(this, track, cmd);
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    command->SetRemove(false, index == -1 && work ? work->GetTrackCount() : index);
    // Under a parent the caller pushes. Alone it is pushed as it is: adding
    // a track has never waited for the editing gate.
    if (!cmd) {
        StepPush()(command);
    }
}

// ---- Patterns ----

void TrackState::CreateNewSingPattern(std::shared_ptr<SingTrack> track, int tick) {
    if (!track) {
        return;
    }
    // One step; the scene's gestures that call this passed the editing gate.
    EditStep step(tr("添加分片"), StepPush());
    if (!step.Open()) {
        return;
    }
    auto pattern = std::make_shared<SingPattern>(tick, kNewPatternTicks);
    auto* command = new PatternChangedCmd(this, track, pattern, step.Parent());
    command->SetRemove(false);
    command->setText(tr("添加分片"));
    step.Commit();
}

// ---- MIDI import ----

void TrackState::ImportMidiForFileSelectDialog(std::shared_ptr<SingTrack> track, int tick) {
    if (!seams.choose_open_file) {
        return;
    }
    const QString path =
        seams.choose_open_file(tr("导入 MIDI"), tr("MIDI 文件 (*.mid *.midi);;所有文件 (*.*)"));
    if (path.isEmpty()) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    if (work->GetTrackCount() >= kMaxMidiImportTracks) {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("超出最大轨道限制"));
        return;
    }
    HandleMidiImport(path, std::move(track), tick);
}

void TrackState::PostImportEvent(int import_kind, const QString& failure) {
    if (!seams.post_event) {
        return;
    }
    SentryEvent event(SentryEvent::KIND_USAGE_EVENT, import_kind);
    event.AddExtra(QStringLiteral("is_successful"), failure.isEmpty());
    event.AddExtra(QStringLiteral("which_failed_reason"), failure);
    seams.post_event(event);
}

void TrackState::HandleMidiImport(QString path, std::shared_ptr<SingTrack> track, int tick) {
    if (!WorkServices::OpenWork()) {
        return;
    }
    const std::shared_ptr<MidiProject> project = ImportMidiFile(path, tick);
    if (!project) {
        PostImportEvent(SentryEvent::TRACK_IMPORT_MIDI, QStringLiteral("解析midi文件失败"));
        VnToast::GetInstance()->ShowToast(VnToast::kError, QStringLiteral("解析midi文件失败"));
        return;
    }
    if (project->patterns.isEmpty()) {
        PostImportEvent(SentryEvent::TRACK_IMPORT_MIDI, QStringLiteral("未找到有效内容"));
        VnToast::GetInstance()->ShowToast(VnToast::kError, QStringLiteral("未找到有效内容"));
        return;
    }
    const QList<std::shared_ptr<SimpleMidiTrack>> records = MidiImportTracks(*project);

    // The step runs inside the dialog's confirmation, before the dialog
    // closes, or after a rendering pass that held it; the work is read again
    // there.
    const std::weak_ptr<Work> opened = WorkServices::OpenWork();
    const auto import = [this, project, records, track, opened](bool add_bpm, bool add_lyric) {
        // Only into the work the file was read for.
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        if (!work || work != opened.lock()) {
            return;
        }
        if (std::none_of(records.cbegin(), records.cend(), [](const auto& record) { return record->IsSelected(); })) {
            PostImportEvent(SentryEvent::TRACK_IMPORT_MIDI, QStringLiteral("未选择有效midi"));
            VnToast::GetInstance()->ShowToast(VnToast::kNotice, QStringLiteral("未选择有效midi"));
            return;
        }
        EditStep step(tr("导入midi"), StepPush());
        if (!step.Open()) {
            return;
        }
        QUndoCommand* parent = step.Parent();
        if (add_bpm && !project->tempos.isEmpty()) {
            auto* tempo_command = new SongTempoEditCommand(parent);
            tempo_command->Snapshot(true);
            const float first_bpm = work->GetTempoCount() > 0 ? work->GetTempo(0)->GetBpm() : 120.0f;
            const QList<std::shared_ptr<Tempo>> tempos = MidiImportTempos(*project, first_bpm);
            work->ClearTempos();
            work->AddTempos(tempos);
            tempo_command->Snapshot(false);
        }
        if (scene) {
            scene->clearSelection();
        }
        int row = track ? work->IndexOfTrack(track) : -1;
        // New tracks go below the existing ones, in the order of the picked
        // MIDI tracks; none is in the work before the step is pushed.
        int next_new_row = work->GetTrackCount();
        int end = 0;
        for (qsizetype i = 0; i < records.size(); ++i) {
            const std::shared_ptr<SimpleMidiTrack>& record = records.at(i);
            if (!record->IsSelected()) {
                continue;
            }
            const std::shared_ptr<SingPattern>& pattern = project->patterns.at(i);
            pattern->SetName(record->GetName());
            if (!add_lyric) {
                for (const std::shared_ptr<Note>& note : pattern->GetNotes()) {
                    note->SetLyric(QStringLiteral("啦"));
                    note->SetPronouncing(QStringLiteral("la"));
                }
            }
            std::shared_ptr<SingTrack> target;
            if (row >= 0) {
                // A singing pattern never goes onto an audio row: that row
                // is passed over for a new singing track.
                target = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(row));
                ++row;
            }
            if (!target) {
                target = std::static_pointer_cast<SingTrack>(CreateNewSingTrack(QString(), parent, next_new_row++));
                target->SetName(record->GetName());
            }
            auto* command = new PatternChangedCmd(this, target, pattern, parent);
            command->SetRemove(false);
            end = std::max(end, pattern->GetRealPos() + pattern->GetRealDur());
        }
        // A step that would pass what a project file holds is refused (the
        // step tells which limit): the song keeps its length then.
        if (!step.Commit()) {
            PostImportEvent(SentryEvent::TRACK_IMPORT_MIDI, QStringLiteral("超出工程可容纳的上限"));
            return;
        }
        if (scene) {
            scene->ExpandWorksDurationWhenNeed(end);
        }
        PostImportEvent(SentryEvent::TRACK_IMPORT_MIDI, QString());
    };

    auto* dialog = new ImportMidiDialog();
    dialog->SetMidiTracks(records);
    connect(dialog, &ImportMidiDialog::ConfirmImport, this, [this, import](bool add_bpm, bool add_lyric) {
        WhenEditable([import, add_bpm, add_lyric] { import(add_bpm, add_lyric); });
    });
    QPointer<ImportMidiDialog> guard(dialog);
    if (seams.run_dialog) {
        seams.run_dialog(dialog);
    }
    delete guard.data();
}

// ---- Audio import ----

void TrackState::ImportAudioForFileSelectDialog(std::shared_ptr<AudioTrack> track, int tick) {
    if (!seams.choose_open_file) {
        return;
    }
    const QString path =
        seams.choose_open_file(tr("导入音频"), tr("音频文件 (%1);;所有文件 (*.*)").arg(AUDIO_IMPORT_FILTER));
    if (path.isEmpty()) {
        return;
    }
    HandleAudioImport(path, std::move(track), tick);
}

void TrackState::HandleAudioImport(QString path, std::shared_ptr<AudioTrack> track, int tick) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    AudioImporter* importer = AudioImporter::GetInstance();
    if (importer->IsRunning()) {
        // One import at a time.
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("正在导入音频，请稍候"));
        return;
    }
    // The clip must end where a work can still hold it.
    if (tick < 0 || tick > WorkLimits::kMaxTick) {
        RefuseAudioImport(path, AudioImporter::Outcome::kUnreadable);
        return;
    }
    const double room = work->TickToTime(WorkLimits::kMaxTick) - work->TickToTime(tick);
    // The file is read, checked, decoded and copied on the importer's
    // thread; the step follows when it is ready, for the work open now only.
    const std::weak_ptr<Work> opened = work;
    const QPointer<TrackState> self(this);
    importing_audio = importer->Start(
        path, room, [self, path, track, tick, opened](AudioImporter::Outcome outcome, AudioImporter::Clip clip) {
            if (!self) {
                return;
            }
            self->importing_audio = false;
            if (self->import_panel) {
                self->import_panel->End();
            }
            const std::shared_ptr<Work> open = WorkServices::OpenWork();
            if (!open || open != opened.lock()) {
                return;
            }
            if (outcome != AudioImporter::Outcome::kReady) {
                self->RefuseAudioImport(path, outcome);
                return;
            }
            self->AddImportedAudio(std::make_shared<AudioImporter::Clip>(std::move(clip)), track, tick);
        });
    if (!importing_audio) {
        RefuseAudioImport(path, AudioImporter::Outcome::kUnreadable);
        return;
    }
    if (!view) {
        return;
    }
    if (!import_panel) {
        import_panel = new AudioImportPanel(view);
        connect(import_panel, &AudioImportPanel::CancelClicked, importer, &AudioImporter::Cancel);
    }
    import_panel->Begin(FileUtils::GetBaseNameFromPath(path), [importer] { return importer->Progress(); });
}

void TrackState::RefuseAudioImport(const QString& path, AudioImporter::Outcome outcome) {
    switch (outcome) {
        case AudioImporter::Outcome::kCancelled:
            // The user's own choice: nothing to tell.
            PostImportEvent(SentryEvent::TRACK_IMPORT_AUDIO, QStringLiteral("导入已取消"));
            break;
        case AudioImporter::Outcome::kTooLong:
            PostImportEvent(SentryEvent::TRACK_IMPORT_AUDIO, QStringLiteral("音频过长"));
            VnToast::GetInstance()->ShowToast(
                VnToast::kError,
                tr("音频过长，无法导入（最长%1小时）: %2").arg(AudioImporter::MaxSeconds() / 3600.0).arg(path));
            break;
        default:
            PostImportEvent(SentryEvent::TRACK_IMPORT_AUDIO, QStringLiteral("音频加载错误"));
            VnToast::GetInstance()->ShowToast(VnToast::kError, tr("音频加载错误: %1").arg(path));
            break;
    }
}

void TrackState::AddImportedAudio(const std::shared_ptr<AudioImporter::Clip>& clip,
                                  const std::shared_ptr<AudioTrack>& track, int tick) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const QString name = FileUtils::GetBaseNameFromPath(clip->path);
    // The pattern's length in ticks follows the tempo map over its seconds;
    // at least one tick, so that it can be seen and picked.
    const double start = work->TickToTime(tick);
    const int length = std::max(1, work->TimeToTick(start + clip->seconds) - tick);
    // The clip holds the decoded samples until the step has added it.
    WhenEditable([this, clip, name, track, tick, length] {
        const std::shared_ptr<Work> open = WorkServices::OpenWork();
        if (!open || (track && open->IndexOfTrack(track) < 0)) {
            return;
        }
        EditStep step(tr("导入音频"), StepPush());
        if (!step.Open()) {
            return;
        }
        std::shared_ptr<Track> target = track;
        if (!target) {
            target = CreateNewAudioTrack(step.Parent(), -1);
            target->SetName(name);
        }
        auto pattern = std::make_shared<AudioPattern>(clip->path, name, tick, length, 0, length);
        pattern->SetAudioFilePath(clip->copy);
        // Drawn at once: the engine's clip needs no overview of its own.
        pattern->SetWavePeaks(std::move(clip->peaks));
        pattern->SetWavePeaksReady(true);
        auto* command = new PatternChangedCmd(this, target, pattern, step.Parent());
        command->SetRemove(false);
        if (scene) {
            scene->clearSelection();
        }
        step.Commit();
        if (scene) {
            scene->ExpandWorksDurationWhenNeed(pattern->GetRealPos() + pattern->GetRealDur());
        }
        PostImportEvent(SentryEvent::TRACK_IMPORT_AUDIO, QString());
    });
}

void TrackState::CancelAudioImport() {
    if (importing_audio) {
        AudioImporter::GetInstance()->Cancel();
    }
}

// ---- Pattern actions ----

void TrackState::WhenEditable(std::function<void()> step) {
    if (EditStep::GateOpen()) {
        step();
        return;
    }
    // A rendering pass reads the model: the step waits until it has, as
    // every other edit does, and is for the work open now only.
    const std::weak_ptr<Work> opened = WorkServices::OpenWork();
    connect(
        AudioControl::GetInstance(), &AudioControl::PassFinished, this,
        [opened, step = std::move(step)] {
            const std::shared_ptr<Work> work = WorkServices::OpenWork();
            if (work && work == opened.lock()) {
                step();
            }
        },
        Qt::SingleShotConnection);
}

QList<std::shared_ptr<Pattern>> TrackState::SelectedPatternList() const {
    QList<std::shared_ptr<Pattern>> patterns;
    for (const BasePatternItem* item : GetSelectedPatternItems()) {
        patterns.append(item->GetPattern());
    }
    return patterns;
}

bool TrackState::IsAnySelectedPatternMuted() const {
    const QList<BasePatternItem*> selected = GetSelectedPatternItems();
    return std::any_of(selected.cbegin(), selected.cend(),
                       [](const BasePatternItem* item) { return item->GetPattern()->IsMute(); });
}

void TrackState::EditPatternItems(const QList<std::shared_ptr<Pattern>>& patterns,
                                  const std::function<void(BasePatternItem*)>& edit) {
    for (const std::shared_ptr<Pattern>& pattern : patterns) {
        if (BasePatternItem* item = GetPatternItem(pattern)) {
            item->BeginTempEdit();
            edit(item);
        }
    }
    CommitPatternItems(true, nullptr);
}

void TrackState::MuteSelectedPattern() {
    const QList<std::shared_ptr<Pattern>> patterns = SelectedPatternList();
    if (patterns.isEmpty()) {
        return;
    }
    // One muted pattern among them unmutes them all.
    const bool muted = IsAnySelectedPatternMuted();
    WhenEditable([this, patterns, muted] {
        EditPatternItems(patterns, [muted](BasePatternItem* item) { item->SetTempMute(!muted); });
    });
}

void TrackState::PatternRename() {
    const QList<std::shared_ptr<Pattern>> patterns = SelectedPatternList();
    if (patterns.isEmpty()) {
        return;
    }
    auto* dialog = new OpEditDialog();
    dialog->SetTitle(tr("修改名称"));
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
            name.truncate(splits_pair ? kMaxPatternNameLength - 1 : kMaxPatternNameLength);
        }
        WhenEditable([this, patterns, name] {
            EditPatternItems(patterns, [&name](BasePatternItem* item) { item->SetTempName(name); });
        });
    });
    QPointer<OpEditDialog> guard(dialog);
    if (seams.run_dialog) {
        seams.run_dialog(dialog);
    }
    delete guard.data();
}

void TrackState::AudioPatternToneChanged() {
    const QList<std::shared_ptr<Pattern>> patterns = SelectedPatternList();
    if (patterns.isEmpty() || patterns.first()->GetType() != Track::kAudio || !seams.ask_transpose) {
        return;
    }
    const auto pattern = std::static_pointer_cast<AudioPattern>(patterns.first());
    const int current = static_cast<int>(pattern->GetRisingFallingTone());
    const std::optional<int> tone = seams.ask_transpose(current);
    if (!tone || *tone == current) {
        return;
    }
    WhenEditable([this, pattern, tone = *tone] {
        if (!GetPatternItem(pattern)) {
            return;  // no longer in the song
        }
        EditStep step(tr("对音频分片进行升降调"), StepPush());
        if (!step.Open()) {
            return;
        }
        auto* command = new PatternToneCmd(this, pattern, step.Parent());
        command->SetOldTone(pattern->GetRisingFallingTone());
        command->SetNewTone(static_cast<float>(tone));
        step.Commit();
    });
}

// ---- Scene sync ----

void TrackState::SyncAllTrackToScene(bool is_new_works) {
    // The scene owns the items; clearing it deletes them.
    pattern_items.clear();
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
    if (work) {
        // The scene's rect and the view's size follow once, below: each
        // resize lays every item out again.
        for (const std::shared_ptr<Track>& track : work->GetTracks()) {
            PutTrackItems(track, false);
        }
    }
    if (is_new_works) {
        if (view) {
            view->SetScaleX(1.0);
            view->ScrollTickToViewX(0, 0);
        }
        emit SnSyncTracksToSingerList();
        if (scene) {
            // The first item made: the first pattern of the first track
            // that has patterns.
            const QList<QGraphicsItem*> items = scene->items(Qt::AscendingOrder);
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
        scene->SyncSceneRect();
    }
    if (view) {
        view->ForceResize();
    }
}

void TrackState::SyncTrackToScene(std::shared_ptr<Track> track, bool is_delete) {
    if (!PutTrackItems(track, is_delete)) {
        return;
    }
    if (scene) {
        scene->SyncSceneRect();
    }
    if (view) {
        view->ForceResize();
    }
}

bool TrackState::PutTrackItems(const std::shared_ptr<Track>& track, bool is_delete) {
    const auto pattern_track = std::dynamic_pointer_cast<PatternTrack>(track);
    if (!pattern_track) {
        return false;
    }
    for (const std::shared_ptr<Pattern>& pattern : pattern_track->GetPatterns()) {
        SyncPatternToScene(track, pattern, is_delete, false);
    }
    if (is_delete) {
        // A track that leaves the work leaves the selection with it.
        selected_tracks.removeIf([&track](const std::weak_ptr<Track>& weak) {
            const std::shared_ptr<Track> selected = weak.lock();
            return !selected || selected == track;
        });
    }
    return true;
}

void TrackState::SyncPatternToScene(std::shared_ptr<Track> track, std::shared_ptr<Pattern> pattern, bool is_delete,
                                    bool need_select) {
    if (!pattern || !scene) {
        return;
    }
    if (is_delete) {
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
        BasePatternItem* item = nullptr;
        if (pattern->GetType() == Track::kSing) {
            item = new SingPatternItem(this, pattern_track, pattern, nullptr);
        } else {
            item = new AudioPatternItem(this, pattern_track, pattern, nullptr);
        }
        pattern_items.insert(pattern, item);
        // Back in the song: rendering takes it again.
        pattern->SetChanged(true);
        scene->addItem(item);
        item->RefreshGeometry();
        if (need_select) {
            item->setSelected(true);
        }
    }
    RepaintScene();
}

// ---- Commit ----

void TrackState::CommitPatternItems(bool set_text, QUndoCommand* parent) {
    if (!scene) {
        return;
    }
    EditStep step(QString(), StepPush());
    if (parent) {
        step.Adopt(parent);
    } else if (!step.Open()) {
        return;
    }
    AddPatternEdits(set_text, step.Parent());
    step.Commit();
}

// ---- Clipboard ----

void TrackState::OnTrackListOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate) {
    if (focus != VNClipBoard::FocusType::TrackList) {
        return;
    }
    switch (operate) {
        case VNClipBoard::OperateType::Cut:
            if (CopySelectedTracks()) {
                DeleteSelectedTracks();
            }
            break;
        case VNClipBoard::OperateType::Copy:
            CopySelectedTracks();
            break;
        case VNClipBoard::OperateType::Paste:
            PasteTracks();
            break;
        case VNClipBoard::OperateType::Clone:
            VNClipBoard::GetInstance()->CloneThroughContent([this] { return CopySelectedTracks(); },
                                                            [this] { PasteTracks(); });
            break;
        case VNClipBoard::OperateType::Delete:
            DeleteSelectedTracks();
            break;
        case VNClipBoard::OperateType::SelectAll: {
            ClearSelectedTrackIndexes();
            const std::shared_ptr<Work> work = WorkServices::OpenWork();
            for (int row = 0; work && row < work->GetTrackCount(); ++row) {
                AddSelectedTrackIndex(row);
            }
            emit SnSelectedTrackIndexChanged();
            break;
        }
        case VNClipBoard::OperateType::DeSelect:
            ClearSelectedTrackIndexes();
            emit SnSelectedTrackIndexChanged();
            break;
        default:
            // Tracks are not split.
            break;
    }
}

void TrackState::OnPatternOperate(VNClipBoard::FocusType focus, VNClipBoard::OperateType operate) {
    if (focus != VNClipBoard::FocusType::TrackView || !scene) {
        return;
    }
    switch (operate) {
        case VNClipBoard::OperateType::Cut:
            if (CopySelectedPatterns()) {
                DeleteSelectedPatterns();
            }
            break;
        case VNClipBoard::OperateType::Copy:
            CopySelectedPatterns();
            break;
        case VNClipBoard::OperateType::Paste:
            PastePatterns(false);
            break;
        case VNClipBoard::OperateType::Clone:
            VNClipBoard::GetInstance()->CloneThroughContent([this] { return CopySelectedPatterns(); },
                                                            [this] { PastePatterns(true); });
            break;
        case VNClipBoard::OperateType::Split:
            if (!VNClipBoard::GetInstance()->SplitPatterns(this)) {
                VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("操作失败，无经过时间轴分片"));
            }
            break;
        case VNClipBoard::OperateType::Delete:
            DeleteSelectedPatterns();
            break;
        case VNClipBoard::OperateType::SelectAll:
            for (QGraphicsItem* item : scene->items()) {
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

bool TrackState::CopySelectedTracks() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    QList<std::shared_ptr<Track>> tracks;
    for (int row = 0; work && row < work->GetTrackCount(); ++row) {
        if (IsSelectedTrackIndex(row)) {
            tracks.append(work->GetTrack(row));
        }
    }
    if (tracks.isEmpty()) {
        return false;
    }
    VNClipBoard::GetInstance()->CopyTracks(tracks);
    return true;
}

bool TrackState::CopySelectedPatterns() {
    QList<std::shared_ptr<Pattern>> patterns;
    for (QGraphicsItem* item : scene->items(Qt::DescendingOrder)) {
        if (item->isSelected()) {
            patterns.append(static_cast<BasePatternItem*>(item)->GetPattern());
        }
    }
    if (patterns.isEmpty()) {
        return false;
    }
    VNClipBoard::GetInstance()->CopyPatterns(patterns);
    return true;
}

void TrackState::PastePatterns(bool clone) {
    if (!VNClipBoard::GetInstance()->PastePatterns(this, clone)) {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("无法完成操作，类型不兼容或其他问题"));
    }
}

void TrackState::PasteTracks() {
    if (!VNClipBoard::GetInstance()->PasteTracks(this)) {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("粘贴失败，超出最大轨道数量或类型不兼容"));
    }
}

// ---- The clipboard's view of the track view ----

void TrackState::SelectTrackRows(const QList<int>& rows) {
    ClearSelectedTrackIndexes();
    for (int row : rows) {
        AddSelectedTrackIndex(row);
    }
    emit SnSelectedTrackIndexChanged();
}

std::shared_ptr<Track> TrackState::NewTrackUnder(int kind, QUndoCommand* parent, int row) {
    return kind == Track::kSing ? CreateNewSingTrack(QString(), parent, row) : CreateNewAudioTrack(parent, row);
}

void TrackState::AddPatternUnder(const std::shared_ptr<Track>& track, const std::shared_ptr<Pattern>& pattern,
                                 QUndoCommand* parent) {
    auto* command = new PatternChangedCmd(this, track, pattern, parent);
    command->SetRemove(false);
}

void TrackState::GrowSongTo(int end) {
    if (scene) {
        scene->ExpandWorksDurationWhenNeed(end);
    }
}

QList<PatternClipView::PlacedPattern> TrackState::SelectedPatterns() const {
    QList<PlacedPattern> placed;
    if (!scene) {
        return placed;
    }
    for (QGraphicsItem* graphics_item : scene->selectedItems()) {
        const auto* item = static_cast<BasePatternItem*>(graphics_item);
        placed.append({item->GetTrack(), item->GetPattern()});
    }
    return placed;
}

void TrackState::ClearPatternSelection() {
    if (scene) {
        scene->clearSelection();
    }
}

PatternClipView::EditWindow TrackState::BeginPatternEdit(const std::shared_ptr<Pattern>& pattern) {
    BasePatternItem* item = GetPatternItem(pattern);
    if (!item) {
        return {pattern->GetRealPos(), pattern->GetPlayPos(), pattern->GetRealPos() + pattern->GetPlayPos() +
                                                                  pattern->GetPlayDur()};
    }
    item->BeginTempEdit();
    return {item->GetTempRealPos(), item->GetTempPlayPos(), item->GetTempEnd()};
}

void TrackState::SetPatternEditPlayDur(const std::shared_ptr<Pattern>& pattern, int play_dur) {
    if (BasePatternItem* item = GetPatternItem(pattern)) {
        item->SetTempPlayDur(play_dur);
    }
}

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
    for (int row = work->GetTrackCount() - 1; row >= 0; --row) {
        if (!IsSelectedTrackIndex(row)) {
            continue;
        }
        RemoveSelectedTrackIndex(row);
        auto* command = new TrackChangedCmd(this, work->GetTrack(row), step.Parent());
        command->SetRemove(true, row);
    }
    step.Commit();
}

void TrackState::DeleteSelectedPatterns() {
    EditStep step(tr("删除分片"), StepPush());
    if (!step.Open()) {
        return;
    }
    for (QGraphicsItem* graphics_item : scene->items(Qt::DescendingOrder)) {
        auto* item = static_cast<BasePatternItem*>(graphics_item);
        if (!item->isSelected()) {
            continue;
        }
        auto* command = new PatternChangedCmd(this, item->GetTrack(), item->GetPattern(), step.Parent());
        command->SetRemove(true);
    }
    step.Commit();
}

// ---- Menus ----

int TrackState::RunMenu(QMenu* menu, QPoint pos) {
    QPointer<QMenu> guard(menu);
    QAction* chosen = seams.run_menu ? seams.run_menu(menu, pos) : nullptr;
    const int index = guard && chosen ? static_cast<int>(guard->actions().indexOf(chosen)) : -1;
    delete guard.data();
    return index;
}

void TrackState::ShowPatternMenu(BasePatternItem* item) {
    Q_UNUSED(item);
    auto* clipboard = VNClipBoard::GetInstance();
    auto* menu = new VNMenu();
    // In the order of the entries; the handlers are the clipboard's.
    const QList<std::pair<QString, void (VNClipBoard::*)()>> entries = {
        {tr("剪切"), &VNClipBoard::Cut},   {tr("复制"), &VNClipBoard::Copy},
        {tr("粘贴"), &VNClipBoard::Paste}, {tr("克隆"), &VNClipBoard::Clone},
        {tr("删除"), &VNClipBoard::Delete}, {tr("分割"), &VNClipBoard::Split},
    };
    for (const auto& entry : entries) {
        QAction* action = menu->addAction(entry.first);
        if (entry.second == &VNClipBoard::Paste) {
            action->setEnabled(clipboard->content_type() == static_cast<int>(VNClipBoard::FocusType::TrackView));
        }
    }
    // The pattern actions; the transpose is for one audio pattern alone.
    menu->addSeparator();
    QAction* mute = menu->addAction(IsAnySelectedPatternMuted() ? tr("解除静音") : tr("静音"));
    const QList<BasePatternItem*> selected = GetSelectedPatternItems();
    QAction* tone = selected.size() == 1 && selected.first()->GetPattern()->GetType() == Track::kAudio
                        ? menu->addAction(tr("升降调"))
                        : nullptr;
    menu->addSeparator();
    QAction* rename = menu->addAction(tr("重命名"));
    const QList<QAction*> actions = menu->actions();
    const auto index_of = [&actions](QAction* action) {
        return action ? static_cast<int>(actions.indexOf(action)) : -1;
    };
    const int mute_index = index_of(mute);
    const int tone_index = index_of(tone);
    const int rename_index = index_of(rename);
    const int chosen = RunMenu(menu, QCursor::pos());
    if (chosen < 0) {
        return;
    }
    // Choosing gives the track view the keyboard focus, so the clipboard
    // hands the operation to the pattern handler.
    if (view) {
        view->setFocus(Qt::PopupFocusReason);
    }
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

// ---- Helpers ----

std::function<void(QUndoCommand*)> TrackState::StepPush() {
    return [this](QUndoCommand* command) {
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
