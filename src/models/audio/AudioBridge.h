#pragma once
// The one place where the open work becomes state of the audio engine. It
// starts the engine at start-up (with the piano preview's key samples) and
// tears it down at shut-down; when the editor shows a work it empties the
// engine and pushes every track and pattern of that work into it; later the
// edit commands, the track heads and the piano roll call it for each change.
// It converts the model's ticks to the engine's seconds through the work's
// tempo list and decibels to linear gains, and writes the ids the engine
// hands back into the model (Track::SetAudioTrackId, the pattern key's
// audio_track_id and audio_pattern_id); while an id is -1 (the engine
// refused) the calls that need it are skipped.
//
// The bridge holds no copy of the work: it asks WorkServices::OpenWork at
// every call. It reaches the engine only through audio's flat interface,
// and the views reach the engine only through the bridge and AudioControl.
//
// Threads: UI thread only; a call from another thread is logged and refused
// (OnOwnerThread). The engine's device-list and sample-rate
// notifications reach the bridge as queued calls. The waveform overview of
// an imported clip is computed on Qt's global thread pool through the
// engine's any-thread clip queries; the result is stored and announced on
// the UI thread. The piano samples are decoded on a loader thread of the
// bridge's own through the engine's any-thread LoadPitch.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <mutex>

#include "models/events/WorkRenderingResponseEvent.h"
#include "models/module/ProcessSingleton.h"

namespace vynoa {

class AudioPattern;
class Pattern;
class SingPattern;
class Track;
class Work;

class AudioBridge : public QObject {
    Q_OBJECT
public:
    // Piano preview samples ":piano/1.m4a" ... ":piano/73.m4a".
    static constexpr int kPianoKeys = 73;
    // Points per second of audio in a clip's waveform overview.
    static constexpr int kWavePointsPerSecond = 4800;

    static AudioBridge* GetInstance() { return ProcessSingleton<AudioBridge>::Get(); }
    ~AudioBridge() override;

    // ---- Engine lifetime ----
    // Creates and starts the engine inside Qt's event loop; true when it runs
    // (also when it already did). On false nothing is left behind; the
    // caller tells the user and quits. The piano samples are decoded after it
    // returns, on a loader thread of their own, in key order: decoding needs
    // the codec libraries, which start-up (the home page comes right after)
    // does not, and the UI thread never waits for them. A key previewed
    // before its sample is in is silent.
    bool InitAudioEngine();
    // All piano samples of the running engine are loaded.
    bool PianoSamplesLoaded() const {
        return audio_running_ && piano_keys_loaded_.load() == kPianoKeys;
    }
    // Stops and destroys the engine (nothing when there is none).
    void ReleaseAudioEngine();

    // ---- Showing a work ----
    // Drops the previous work's undo history and asks rendering to release
    // that work; its reply (released) pushes the open work into the engine
    // (StartInitWorks).
    void RequestInitWorks();

    // ---- Tracks and patterns ----
    void AddTrack(std::shared_ptr<Track> track, bool applySoloMute);
    void RemoveTrack(std::shared_ptr<Track> track);
    void AddPattern(std::shared_ptr<Pattern> pattern);
    void RemovePattern(std::shared_ptr<Pattern> pattern);
    // Re-sends the volume envelope of the singing pattern's ticks [start,
    // start + count) (pattern ticks) after its curve was rewritten there: one
    // gain every 10 ms, unedited ticks (-1) and ticks outside the curve at
    // 1.0, a drawn 0 as silence, from the sample index of the stretch's time
    // after the pattern's real start.
    void SendVolumeStretch(const std::shared_ptr<SingPattern>& pattern, int start, int count);
    // Sends the pattern's place (seconds), mute and, for a clip, pitch shift.
    void ModifyPattern(std::shared_ptr<Pattern> pattern);
    // Volume, reverb and reverb switch of the track.
    void ModifyTrack(std::shared_ptr<Track> track);
    // Volume and pan (and the singer's loudness for a singing track).
    void ModifyTrackVolume(std::shared_ptr<Track> track);
    void ModifyReverb(std::shared_ptr<Track> track);
    void ModifyReverbSwitch(std::shared_ptr<Track> track);
    // A reverb preview that leaves the model alone.
    void SetTrackReverb(int engineTrackId, int presetType, float db);
    // Solo and mute of every track of the work.
    void ModifySoloOrMute();
    void ModifyMasterVolume();
    // After the tempo list changed: singing patterns move in seconds (and are
    // rendered again), imported clips keep their seconds and get new ticks.
    void SyncTempoChange();
    // Piano preview of a MIDI key; with onlyIfChanged a key already sounding
    // last is not struck again (dragging across the keyboard).
    void PlayPitch(int pitch, bool onlyIfChanged);

    // ---- Engine queries for the views ----
    int GetMasterNodeId() const;
    // Seconds of audio in the file; 0 when it cannot be read.
    double GetAudioFileDuration(const QString& path) const;
    // Output devices: the current device type's names (its default first),
    // the open device, and switching to another (the outcome arrives as
    // SnOpenDeviceDialog on a changed device list, or as re-rendering on a
    // changed rate).
    QStringList GetOutputDeviceNames() const;
    QString GetCurrentOutputDeviceName() const;
    void SetOutputDevice(const QString& name);

    // The device dialog opened by a device-list change is showing.
    bool IsDeviceDialogOpen() const { return deviceDialogOpen; }

    // dB to the engine's linear gain.
    static float DbToGain(double db);

public slots:
    // The reply to RequestInitWorks; acts only on "released" (3).
    void StartInitWorks(vynoa::WorkRenderingResponseEvent event);
    // The device dialog opened on SnOpenDeviceDialog has finished.
    void SlDeviceDialogFinished();

signals:
    // A clip's load state changed or its waveform overview is ready.
    void RefreshAudioPatternResult(std::shared_ptr<vynoa::Pattern> pattern);
    // A tempo change moved a clip's end to this tick.
    void SnModifyPatternToExpand(int end);
    // The output device list changed: the preferences dialog should open on
    // its output-device page, without blocking, and call
    // SlDeviceDialogFinished when it finishes. Not repeated while it shows.
    void SnOpenDeviceDialog();

private:
    friend class ProcessSingleton<AudioBridge>;
    AudioBridge();

    void OnDeviceListChanged();
    void OnSampleRateChanged();
    // Loader thread: reads and decodes the piano samples into the engine of
    // run `run`, key after key, until all are in or that run has ended.
    void LoadPianoSamples(quint64 run);
    void RefreshAudioPatternWaveform(const std::shared_ptr<AudioPattern>& pattern,
                                     const std::shared_ptr<Track>& track);

    bool deviceDialogOpen = false;
    // Counts the engine's starts and releases: a loader of an ended run
    // stops. Written on the UI thread under piano_mutex_, read by the loader
    // under it around each sample it hands over, so no sample of an ended run
    // reaches a later engine.
    quint64 engine_run_ = 0;
    std::mutex piano_mutex_;
    std::atomic<int> piano_keys_loaded_{0};
    // One thread, below the UI thread's priority.
    QThreadPool piano_loader_;
    bool audio_running_ = false;
    int lastPreviewPitch = -1;
    // RequestInitWorks is waiting for its "released" reply.
    bool initRequested = false;
};

}  // namespace vynoa

Q_DECLARE_METATYPE(std::shared_ptr<vynoa::Pattern>)
