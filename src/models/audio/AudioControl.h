#pragma once
// The application's transport: play, pause, stop and seek, loop playback
// and auto-stop at the song's end, the metronome, the level meters, the
// rendering passes the transport asks for, and the start of an audio export.
// It is also the notification hub of playback: the engine's position, level
// and export reports leave it as Qt signals on the UI thread, and the
// editor's menus raise the import and export requests through its signals.
//
// Two notions of "playing" are kept apart: `is_play` is the user's intent
// (the play button is down), while the engine's transport (IsPlaying) may be
// held back until the fragments under the play position are rendered. The
// caller (the top toolbar) drives that wait:
//   - play button: Seek(IsLastPlay ? seek_pos : play_pos), StartPlayback;
//   - on rendering progress while is_play: IsPlayPosRendered and not
//     IsPlaying -> Play; not rendered and IsPlaying -> Pause (and wait);
//   - pause button and ForcePause: Pause, SetPlayState(false);
//   - stop button (while is_play): Stop;
//   - before the audio export dialog opens: InterruptRendering.
//
// Editing gate: IsPassFinished is false from a requested singing or
// parameter pass until the rendering provider reports that it has finished
// reading the model (reply 1), was interrupted (2) or failed (8); the
// editors, the clipboard and undo/redo refuse edits meanwhile. Listeners of
// PassAboutToStart still may edit; PassFinished tells when they may again.
//
// Threads: UI thread only; a call that changes state from another thread is
// logged and refused (OnOwnerThread). The engine's callbacks (audio device thread,
// export thread) only store into EngineReports; a 16 ms timer on the UI
// thread takes the values while playback is intended, the meters are on or
// an export runs, and emits the signals, runs the loop and end check and so
// may seek or ask for a pause. The export's end and failure reach the UI
// thread as queued calls.

#include <QObject>
#include <QTimer>
#include <QVariant>

#include <string>
#include <vector>

#include "audio/TempoMark.h"
#include "models/audio/EngineReports.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/module/ProcessSingleton.h"

namespace vynoa {

class Work;

class AudioControl : public QObject {
    Q_OBJECT
public:
    // How often the engine's reports are taken.
    static constexpr int kReportIntervalMs = 16;
    // How long the meters keep receiving levels after playback stopped, so
    // they fall back to rest.
    static constexpr int kMeterHoldMs = 4000;

    // The lists the metronome follows: every tempo of the work with its
    // start in seconds, every time signature with the second it begins at.
    struct MetronomeMarks {
        std::vector<audio::TempoMark> tempos;
        std::vector<audio::BeatMark> beats;
    };

    static AudioControl* GetInstance() { return ProcessSingleton<AudioControl>::Get(); }
    ~AudioControl() override;

    // ---- Transport ----
    // Moves the play position (clamped to 0 ... the song's duration), asks
    // rendering to re-order around it and re-arms loop-back or auto-stop.
    void Seek(double seconds);
    void SeekByTick(int tick);
    // Starts the user's play intent and a singing pass. The engine's
    // transport is started later with Play, once the position is rendered.
    void StartPlayback();
    void Play();
    void Pause();
    // Pause, back to the song's start, play intent off.
    void Stop();
    // The engine's transport.
    bool IsPlaying() const;
    void SetPlayState(bool is_play);
    // False when a singing fragment under the play position is not rendered
    // yet (both ends of a fragment count).
    bool IsPlayPosRendered() const;
    void RefreshPlayArming();
    // After a position update: the loop-back seek, or ForcePause past the
    // song's end.
    void CheckLoopAndEnd();
    void SetLoopEnabled(bool on);
    // The last-play switch: the play button starts from seek_pos when on.
    void SetFlagEnabled(bool on);
    // For the tempo, time-signature, key and grid commands.
    void NotifyStateChanged();

    // ---- Metronome ----
    // Hands the work's tempo and time-signature lists to the engine and
    // switches the metronome on.
    void StartMetronome();
    void StopMetronome();
    static MetronomeMarks BuildMetronomeMarks(const Work& work);

    // ---- Rendering requests ----
    // Computes the notes' breaths as StartPlayback does, then asks for a
    // parameter pass. Only patterns whose note timing changed are walked
    // (Work::ResetComputedSpLens): the pass after a curve stroke costs the
    // same in a long song as in a short one.
    void RequestParameterPass();
    // A singing pass for an export; the editing gate is untouched (an export
    // pass reports 6, not 1).
    void RequestExportRendering();
    // Interrupts the pending rendering as the user's request (code 1).
    void InterruptRendering();
    bool IsPassFinished() const { return pass_finished; }

    // ---- Export ----
    // Starts the engine's export (see audio::exportAudio); false when the
    // engine refused. Progress, end and failure follow as signals.
    bool StartExportAudio(std::vector<int> nodeIds, std::vector<std::string> paths, int channels,
                          int sampleRate, int bitsOrBitRate, double start, double duration);
    // Stops a running export: its files are discarded, no end signal follows.
    void CancelExportAudio();
    bool IsExporting() const { return exporting_; }

    // ---- Members ----
    bool is_play() const { return is_play_; }
    double play_pos() const { return play_pos_; }
    double seek_pos() const { return seek_pos_; }
    double end_time() const { return end_time_; }
    bool rms_enabled() const { return rms_enabled_; }
    bool loop_armed() const { return loop_armed_; }
    bool stop_armed() const { return stop_armed_; }
    // play_pos in ticks of the open work (0 without one).
    int play_pos_tick() const;
    void set_seek_pos(double seconds) { seek_pos_ = seconds; }
    void set_end_time(double seconds) { end_time_ = seconds; }
    void set_loop_armed(bool armed) { loop_armed_ = armed; }
    void set_stop_armed(bool armed) { stop_armed_ = armed; }
    void set_rms_enabled(bool enabled);

signals:
    // play_pos changed (a seek, or the engine's clock moved).
    void PosChanged(double seconds);
    // The loop or last-play switch, or the tempo, time signatures, key or
    // grid changed.
    void StateChanged();
    void PlayStateChanged(bool is_play);
    // A singing or parameter pass is about to be requested: the editing gate
    // is still open, so editors finish what they hold (one last undo step)
    // before the model is read.
    void PassAboutToStart();
    // The editing gate opened again (the pass read the model, was
    // interrupted or failed).
    void PassFinished();
    // Levels of a track (its engine id) or of the master (its node id).
    void RmsChanged(int id, float left, float right);
    // Playback should pause (past the song's end, or an operation needs it).
    void ForcePause();
    // Raised by the editor window's menu actions.
    void ImportAudio();
    void ImportMidi();
    void ExportAudio();
    void ExportMidi();
    // Fraction of the running export.
    void ExportAudioProgress(double pro);
    // The export finished and its files are in place.
    void ExportAudioEnd();
    // The export stopped because a file could not be written; nothing was
    // kept.
    void ExportAudioFailed();

private slots:
    void OnRenderingResult(vynoa::WorkRenderingResponseEvent event);
    void OnReportTick();
    void OnMeterTimeout();

private:
    friend class ProcessSingleton<AudioControl>;
    AudioControl();

    void EmitPosChanged(double seconds);
    void PostRendering(int type, const char* key = nullptr, const QVariant& value = QVariant());
    // Runs the report timer exactly while something needs the reports.
    void UpdateReportTimer();
    void OnExportFinished(bool failed);

    bool pass_finished = true;
    bool is_play_ = false;
    double seek_pos_ = 0.0;
    double play_pos_ = 0.0;
    bool rms_enabled_ = false;
    QTimer meter_timer_;
    bool loop_armed_ = false;
    bool stop_armed_ = false;
    double end_time_ = 0.0;

    bool exporting_ = false;
    QTimer report_timer_;
    EngineReports reports_;
};

}  // namespace vynoa
