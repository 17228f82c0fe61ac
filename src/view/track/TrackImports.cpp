/*
 * Brings MIDI and audio files into the open work, each import as one undo step. Both paths choose
 * a file, read it, wait through EditStep::WhenOpen until editing is allowed, then make patterns
 * and any new tracks as commands under one parent. MIDI is parsed at once and its step follows the
 * dialog's confirmation; audio is read in the background and its step follows the importer's
 * callback. Since the open work can change in between, both hold it by weak reference and drop the
 * result if another one is open. Failures end in a usage event, mostly with a toast.
 */
#include "view/track/TrackImports.h"

#include <QUndoCommand>

#include <algorithm>
#include <utility>

#include "common/AtomicFileWriter.h"
#include "common/Constants.h"
#include "common/FileUtils.h"
#include "midi/works/MidiImport.h"
#include "models/audio/AudioControl.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/midi/MidiImportRecords.h"
#include "models/records/SimpleMidiTrack.h"
#include "models/works/WorkServices.h"
#include "view/common/VnToast.h"
#include "view/midi/ImportMidiDialog.h"
#include "view/track/AudioImportPanel.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/EditStep.h"
#include "view/undo/command/PatternChangedCmd.h"
#include "view/undo/command/SongTempoEditCommand.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

TrackImports::TrackImports(TrackState* state) : state(state) {
    // The editor window's import entries: playback stops before the file
    // dialog, and the file goes into new tracks from the song's start.
    auto* control = AudioControl::GetInstance();
    // `this` is the connection's context, so Qt drops it with this object and the lambda cannot
    // run on a destroyed one.
    connect(control, &AudioControl::ImportAudio, this, [this, control] {
        emit control->ForcePause();
        ImportAudioForFileSelectDialog({}, 0);
    });
    connect(control, &AudioControl::ImportMidi, this, [this, control] {
        emit control->ForcePause();
        ImportMidiForFileSelectDialog({}, 0);
    });
}

TrackImports::~TrackImports() {
    // Nobody is left to place what the import reads.
    CancelAudioImport();
}

// ---- MIDI import ----

void TrackImports::ImportMidiForFileSelectDialog(std::shared_ptr<SingTrack> track, int tick) {
    if (!state->seams.choose_open_file) {
        return;
    }
    const QString path =
        state->seams.choose_open_file(tr("导入 MIDI"), tr("MIDI 文件 (*.mid *.midi);;所有文件 (*.*)"));
    if (path.isEmpty()) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    // Counts only the tracks already there: 899 passes and 900 is refused, however many the file
    // would add. HandleMidiImport does not repeat this test; what the file adds is judged when its
    // step is committed.
    if (work->GetTrackCount() >= kMaxMidiImportTracks) {
        VnToast::GetInstance()->ShowToast(VnToast::kNotice, tr("超出最大轨道限制"));
        return;
    }
    HandleMidiImport(path, std::move(track), tick);
}

void TrackImports::PostImportEvent(int import_kind, const QString& failure) {
    if (!state->seams.post_event) {
        return;
    }
    SentryEvent event(SentryEvent::KIND_USAGE_EVENT, import_kind);
    // Success is derived from `failure` alone, so a failed import must pass a non-empty reason or
    // it is reported as successful.
    event.AddExtra(QStringLiteral("is_successful"), failure.isEmpty());
    event.AddExtra(QStringLiteral("which_failed_reason"), failure);
    state->seams.post_event(event);
}

void TrackImports::HandleMidiImport(const QString& path, std::shared_ptr<SingTrack> track, int tick) {
    if (!WorkServices::OpenWork()) {
        return;
    }
    // `tick` is used up here: the patterns come back already placed, and the step below never
    // shifts them.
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
    // Records and patterns are matched by index further down, so record i must describe pattern i,
    // and neither list may be reordered or filtered in between.
    const QList<std::shared_ptr<SimpleMidiTrack>> records = MidiImportTracks(*project);

    // The step runs inside the dialog's confirmation, before the dialog
    // closes, or after a rendering pass that held it; the work is read again
    // there.
    const std::weak_ptr<Work> opened = WorkServices::OpenWork();
    // Everything is captured by value because this can run after the function has returned. The
    // weak reference does not keep a closed work alive; its lock() then gives null, which no open
    // work equals.
    const auto import = [this, project, records, track, opened](bool add_bpm, bool add_lyric) {
        // Only into the work the file was read for.
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        if (!work || work != opened.lock()) {
            return;
        }
        // Tested before a step is opened, so confirming with nothing picked leaves no empty entry
        // in the undo history.
        if (std::none_of(records.cbegin(), records.cend(), [](const auto& record) { return record->IsSelected(); })) {
            PostImportEvent(SentryEvent::TRACK_IMPORT_MIDI, QStringLiteral("未选择有效midi"));
            VnToast::GetInstance()->ShowToast(VnToast::kNotice, QStringLiteral("未选择有效midi"));
            return;
        }
        EditStep step(tr("导入midi"), state->StepPush());
        if (!step.Open()) {
            return;
        }
        QUndoCommand* parent = step.Parent();
        if (add_bpm && !project->tempos.isEmpty()) {
            auto* tempo_command = new SongTempoEditCommand(parent);
            // The tempo list is edited directly on the work, between the two snapshots. The first
            // must come before ClearTempos and the second after AddTempos, or the command would
            // not hold both states.
            tempo_command->Snapshot(true);
            // Read before the list is cleared; 120 stands in when the work has no tempo at all.
            const float first_bpm = work->GetTempoCount() > 0 ? work->GetTempo(0)->GetBpm() : 120.0f;
            const QList<std::shared_ptr<Tempo>> tempos = MidiImportTempos(*project, first_bpm);
            work->ClearTempos();
            work->AddTempos(tempos);
            tempo_command->Snapshot(false);
        }
        TrackScene* scene = state->GetScene();
        if (scene) {
            scene->clearSelection();
        }
        // -1 sends every picked track to a new row: when no target was given, and also when the
        // target is no longer in the work.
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
            // Without the file's lyrics each note gets the same syllable. Lyric and pronunciation
            // are set together so that they agree.
            if (!add_lyric) {
                for (const std::shared_ptr<Note>& note : pattern->GetNotes()) {
                    note->SetLyric(QStringLiteral("啦"));
                    note->SetPronouncing(QStringLiteral("la"));
                }
            }
            std::shared_ptr<SingTrack> target;
            // `row` moves on for each picked record, even past a row that could not be used. Take
            // three rows, the target at row 1 and an audio track at row 2: the first pick goes to
            // row 1, the second finds audio and gets a new track at row 3, and the third finds no
            // row 3 in the work yet and gets a new track at row 4.
            if (row >= 0) {
                // A singing pattern never goes onto an audio row: that row
                // is passed over for a new singing track.
                target = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(row));
                ++row;
            }
            if (!target) {
                target =
                    std::static_pointer_cast<SingTrack>(state->CreateNewSingTrack(QString(), parent, next_new_row++));
                // The new track is named directly, without a command of its own: it joins the work
                // only with this step, so undo has no earlier name to restore.
                target->SetName(record->GetName());
            }
            auto* command = new PatternChangedCmd(state, target, pattern, parent);
            command->SetRemove(false);
            // Keeps the furthest end of all placed patterns: one ending at 1920 and one at 960
            // leave 1920, whatever their order.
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
    // WhenOpen may run the import later, after the dialog is gone, so the two choices are copied
    // into the closure and nothing is read from the dialog.
    connect(dialog, &ImportMidiDialog::ConfirmImport, this, [this, import](bool add_bpm, bool add_lyric) {
        EditStep::WhenOpen(this, [import, add_bpm, add_lyric] { import(add_bpm, add_lyric); });
    });
    // Clears itself if the dialog is destroyed while it runs; the delete below is then a delete of
    // null, which does nothing. If no run_dialog is set, the dialog is just deleted unseen.
    QPointer<ImportMidiDialog> guard(dialog);
    if (state->seams.run_dialog) {
        state->seams.run_dialog(dialog);
    }
    delete guard.data();
}

// ---- Audio import ----

void TrackImports::ImportAudioForFileSelectDialog(std::shared_ptr<AudioTrack> track, int tick) {
    if (!state->seams.choose_open_file) {
        return;
    }
    const QString path =
        state->seams.choose_open_file(tr("导入音频"), tr("音频文件 (%1);;所有文件 (*.*)").arg(AUDIO_IMPORT_FILTER));
    if (path.isEmpty()) {
        return;
    }
    HandleAudioImport(path, std::move(track), tick);
}

void TrackImports::HandleAudioImport(const QString& path, std::shared_ptr<AudioTrack> track, int tick) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    AudioImporter* importer = AudioImporter::GetInstance();
    // Asked before anything else is touched, so a second request leaves the running import, its
    // flag and its panel as they are.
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
    // The seconds left between `tick` and the last allowed tick, by the work's tempo map. If the
    // last tick falls at 3600 s and `tick` at 600 s, the clip may last 3000 s. The range test
    // above keeps this from going negative.
    const double room = work->TickToTime(WorkLimits::kMaxTick) - work->TickToTime(tick);
    // The file is read, checked, decoded and copied on the importer's
    // thread; the step follows when it is ready, for the work open now only.
    const std::weak_ptr<Work> opened = work;
    // The importer is shared and can outlive this object, so the callback must find out whether
    // there is still anyone to report to.
    const QPointer<TrackImports> self(this);
    importing_audio = importer->Start(
        path, room, [self, path, track, tick, opened](AudioImporter::Outcome outcome, AudioImporter::Clip clip) {
            if (!self) {
                return;
            }
            // The flag and panel are reset before the work is compared, so that an import whose
            // work was closed still ends its panel and does not leave the flag set.
            self->importing_audio = false;
            if (self->import_panel) {
                self->import_panel->End();
            }
            const std::shared_ptr<Work> open = WorkServices::OpenWork();
            if (!open || open != opened.lock()) {
                return;
            }
            // Comes after the work check, so an import cancelled because another work was opened
            // ends without event or toast.
            if (outcome != AudioImporter::Outcome::kReady) {
                self->RefuseAudioImport(path, outcome, clip.copy_failure);
                return;
            }
            // Moved into shared ownership, so that the closure waiting for the gate can be copied
            // without copying the clip.
            self->AddImportedAudio(std::make_shared<AudioImporter::Clip>(std::move(clip)), track, tick);
        });
    // The importer did not start. The user is told as for an unreadable file, and no panel
    // appears.
    if (!importing_audio) {
        RefuseAudioImport(path, AudioImporter::Outcome::kUnreadable);
        return;
    }
    TrackWidget* view = state->GetView();
    // The import is already running here; without a view it goes on, only with no panel.
    if (!view) {
        return;
    }
    // Made once and reused, so Cancel is connected once per panel. If the view takes the panel
    // with it, the QPointer turns null and the next import makes a new one.
    if (!import_panel) {
        import_panel = new AudioImportPanel(view);
        connect(import_panel, &AudioImportPanel::CancelClicked, importer, &AudioImporter::Cancel);
    }
    import_panel->Begin(FileUtils::GetBaseNameFromPath(path), [importer] { return importer->Progress(); });
}

// Each outcome posts an event, but a cancelled import shows no toast. `reason` is used only in the
// default case, the one a failed copy falls into.
void TrackImports::RefuseAudioImport(const QString& path, AudioImporter::Outcome outcome, const QString& reason) {
    switch (outcome) {
        case AudioImporter::Outcome::kCancelled:
            // The user's own choice: nothing to tell.
            PostImportEvent(SentryEvent::TRACK_IMPORT_AUDIO, QStringLiteral("导入已取消"));
            break;
        case AudioImporter::Outcome::kTooLong:
            PostImportEvent(SentryEvent::TRACK_IMPORT_AUDIO, QStringLiteral("音频过长"));
            VnToast::GetInstance()->ShowToast(
                VnToast::kError | VnToast::kUntilClosed,
                tr("音频过长，无法导入（最长%1小时）: %2").arg(AudioImporter::MaxSeconds() / 3600.0).arg(path));
            break;
        default:
            PostImportEvent(SentryEvent::TRACK_IMPORT_AUDIO, QStringLiteral("音频加载错误"));
            VnToast::GetInstance()->ShowToast(VnToast::kError | VnToast::kUntilClosed,
                                              AtomicFileWriter::WithReason(tr("音频加载错误: %1").arg(path), reason));
            break;
    }
}

// Needs an open work, which the importer's callback has just checked; the length is worked out
// from it before any waiting.
void TrackImports::AddImportedAudio(const std::shared_ptr<AudioImporter::Clip>& clip,
                                    const std::shared_ptr<AudioTrack>& track, int tick) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const QString name = FileUtils::GetBaseNameFromPath(clip->path);
    // The pattern's length in ticks follows the tempo map over its seconds;
    // at least one tick, so that it can be seen and picked.
    const double start = work->TickToTime(tick);
    // The end is converted on the tempo map and the start subtracted, so tempo changes inside the
    // clip count. At a steady 480 ticks a second, a 3 s clip at tick 960 starts at 2 s, ends at 5
    // s or tick 2400, and gets length 1440. A clip too short to reach the next tick gives 0 and
    // becomes 1.
    const int length = std::max(1, work->TimeToTick(start + clip->seconds) - tick);
    // The clip holds the decoded samples until the step has added it.
    EditStep::WhenOpen(this, [this, clip, name, track, tick, length] {
        const std::shared_ptr<Work> open = WorkServices::OpenWork();
        // The wait may have outlasted the target: a track that has left the work has no row, and
        // nothing is imported. A null track skips this test, since a new one is made below.
        if (!open || (track && open->IndexOfTrack(track) < 0)) {
            return;
        }
        EditStep step(tr("导入音频"), state->StepPush());
        if (!step.Open()) {
            return;
        }
        std::shared_ptr<Track> target = track;
        if (!target) {
            target = state->CreateNewAudioTrack(step.Parent(), -1);
            target->SetName(name);
        }
        auto pattern = std::make_shared<AudioPattern>(clip->path, name, tick, length, 0, length);
        pattern->SetAudioFilePath(clip->copy);
        // Drawn at once: the engine's clip needs no overview of its own.
        pattern->SetWavePeaks(std::move(clip->peaks));
        // Set after the peaks are in place, so the pattern is not marked ready while it has none.
        // The peaks were moved out of the shared clip, so this closure can do its work only once.
        pattern->SetWavePeaksReady(true);
        auto* command = new PatternChangedCmd(state, target, pattern, step.Parent());
        command->SetRemove(false);
        TrackScene* scene = state->GetScene();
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

void TrackImports::CancelAudioImport() {
    // The importer is shared, so the flag keeps this from stopping an import that was started
    // elsewhere. It is not cleared here: the importer's callback does that when the import ends.
    if (importing_audio) {
        AudioImporter::GetInstance()->Cancel();
    }
}

}  // namespace vynoa
