#pragma once
// The track view's imports: MIDI (the file dialog, the track limit,
// ImportMidiDialog, one undo step "导入midi") and audio (the file read on
// AudioImporter's thread while the window answers, then one undo step
// "导入音频"), reached from the empty-row menu, a drop, a double click on an
// audio row, or the editor window's import entries through AudioControl.
// Their steps wait for the editing gate (EditStep::WhenOpen) and are
// for the work open when they started only. The dialogs run through the
// state's seams (choose_open_file, run_dialog, post_event).
//
// One per track state, made and owned by it. UI thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "models/audio/AudioImporter.h"

namespace vynoa {

class AudioImportPanel;
class AudioTrack;
class SingTrack;
class TrackState;

class TrackImports : public QObject {
    Q_OBJECT
public:
    // The MIDI file dialog refuses a work of this many tracks.
    static constexpr int kMaxMidiImportTracks = 900;

    explicit TrackImports(TrackState* state);
    // A running audio import is cancelled.
    ~TrackImports() override;

    // Asks for a MIDI file and imports it into `track` and the rows below
    // (new singing tracks when null) at `tick`; a work already holding
    // kMaxMidiImportTracks tracks is refused before the file is read.
    void ImportMidiForFileSelectDialog(std::shared_ptr<SingTrack> track, int tick);
    // Reads the MIDI file, lets the user pick its tracks, and imports them
    // as one undo step "导入midi": optionally the file's tempo list, one
    // pattern per picked track, placed into `track` and the rows below it
    // (new singing tracks where rows run out, or all new when null).
    void HandleMidiImport(const QString& path, std::shared_ptr<SingTrack> track, int tick);
    // Asks for an audio file and imports it into `track` (a new audio track
    // named after the file when null) at `tick`.
    void ImportAudioForFileSelectDialog(std::shared_ptr<AudioTrack> track, int tick);
    // Imports the audio file as one audio pattern at `tick` that plays the
    // file's copy in the work-audio folder, as one undo step "导入音频": into
    // `track`, or into a new audio track named after the file. The file is
    // read on the importer's thread (AudioImporter) and the step follows when
    // it is ready, for the work open now only; meanwhile the window answers
    // and, after a moment, the import panel shows the progress and "取消".
    // A file that cannot be read, decoded or copied (or would end past what a
    // work holds) is refused with a toast, one that passes the import limits
    // with its own toast; either changes nothing. While one import runs,
    // another is refused with a notice.
    void HandleAudioImport(const QString& path, std::shared_ptr<AudioTrack> track, int tick);
    // Stops the audio import started here, if it still runs (another
    // work is shown, or the track view goes).
    void CancelAudioImport();

private:
    // The usage event of an import (SentryEvent::TRACK_IMPORT_MIDI or
    // TRACK_IMPORT_AUDIO): a success when `failure` is empty.
    void PostImportEvent(int import_kind, const QString& failure);
    // The toast and usage event of an audio import that ended without a clip.
    // `reason`: what the system said of a failed copy (may be empty).
    void RefuseAudioImport(const QString& path, AudioImporter::Outcome outcome, const QString& reason = QString());
    // The step of a ready audio import (waiting for the editing gate).
    void AddImportedAudio(const std::shared_ptr<AudioImporter::Clip>& clip,
                          const std::shared_ptr<AudioTrack>& track, int tick);

    TrackState* const state;
    // An audio import started here runs.
    bool importing_audio = false;
    // Made with the first audio import, a child of the view.
    QPointer<AudioImportPanel> import_panel;
};

}  // namespace vynoa
