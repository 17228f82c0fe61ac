#include "models/audio/AudioBridge.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

#include <glog/logging.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/AudioApi.h"
#include "audio/Callbacks.h"
#include "media/codec/FFmpegLibrary.h"
#include "models/audio/AudioControl.h"
#include "models/audio/JuceMessagePump.h"
#include "models/audio/OnOwnerThread.h"
#include "models/log/AppLogLine.h"
#include "models/module/ThreadHandOff.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/works/WorkServices.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/AudioFragment.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/NoteUpkeep.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/PatternTrack.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {
namespace {

constexpr const char kLogCategory[] = "LOG_CAT_CREATE";

// A pattern's place in seconds, in the order the engine takes it.
struct PatternTimes {
    double real_start = 0.0;
    double real_end = 0.0;
    double play_start = 0.0;
    double play_end = 0.0;
};

PatternTimes TimesOf(const Work& work, const Pattern& pattern) {
    const int real_pos = pattern.GetRealPos();
    const int play_start = real_pos + pattern.GetPlayPos();
    return {work.TickToTime(real_pos), work.TickToTime(real_pos + pattern.GetRealDur()),
            work.TickToTime(play_start), work.TickToTime(play_start + pattern.GetPlayDur())};
}

// Stores a clip's place in seconds in the clip: after a tempo change its
// ticks are recomputed from these.
void StoreSeconds(AudioPattern& clip, const PatternTimes& times) {
    clip.SetStartTime(times.real_start);
    clip.SetRealDurTime(times.real_end - times.real_start);
    clip.SetPlayPosTime(times.play_start - times.real_start);
    clip.SetPlayDurTime(times.play_end - times.play_start);
}

bool HasEngineIds(const Pattern& pattern) {
    const PatternID key = pattern.GetPatternId();
    return key.audio_track_id != -1 && key.audio_pattern_id != -1;
}

// Writes the ids the engine handed back; a refusal (-1) leaves both at -1,
// so no later call addresses a pattern the engine does not hold.
void StoreEngineIds(Pattern& pattern, int engine_track_id, int64_t handle) {
    PatternID key = pattern.GetPatternId();
    const bool placed = engine_track_id != -1 && handle != -1;
    key.audio_track_id = placed ? engine_track_id : -1;
    key.audio_pattern_id = placed ? handle : -1;
    pattern.SetPatternId(key);
}


}  // namespace

AudioBridge::AudioBridge() {
    qRegisterMetaType<std::shared_ptr<Pattern>>("std::shared_ptr<vynoa::Pattern>");
    // Both notifications come from the framework's message queue; they are
    // handed on as queued calls so no Qt work ever runs inside the engine.
    audio::setDeviceListChangedCallback(
        [this] { QMetaObject::invokeMethod(this, [this] { OnDeviceListChanged(); }, Qt::QueuedConnection); });
    audio::setSampleRateChangedCallback(
        [this] { QMetaObject::invokeMethod(this, [this] { OnSampleRateChanged(); }, Qt::QueuedConnection); });
    // The piano loader yields to the UI thread on a busy machine.
    piano_loader_.setMaxThreadCount(1);
    piano_loader_.setThreadPriority(QThread::LowPriority);
}

AudioBridge::~AudioBridge() {
    {
        std::lock_guard<std::mutex> lock(piano_mutex_);
        ++engine_run_;
    }
    piano_loader_.waitForDone();
    audio::setDeviceListChangedCallback(nullptr);
    audio::setSampleRateChangedCallback(nullptr);
}

float AudioBridge::DbToGain(double db) {
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// ---- Engine lifetime ----

bool AudioBridge::InitAudioEngine() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return false;
    }
    if (audio::exists()) {
        return true;
    }
    // The engine's own messages (device changes, its timers) run on this
    // thread inside Qt's event loop.
    JuceMessagePump::GetInstance()->Start();
    if (!audio::create()) {
        // A context whose device could not be opened is half built: take it
        // down, so a later attempt starts clean and nothing claims it exists.
        audio::destroy();
        JuceMessagePump::GetInstance()->Stop();
        return false;
    }
    if (!audio::start()) {
        audio::destroy();
        JuceMessagePump::GetInstance()->Stop();
        return false;
    }
    // The piano samples follow on the loader thread, started from the event
    // loop, so what start-up shows next (the home page) waits neither for the
    // codec libraries nor for 73 decodes.
    quint64 run = 0;
    {
        std::lock_guard<std::mutex> lock(piano_mutex_);
        run = ++engine_run_;
    }
    audio_running_ = true;
    piano_keys_loaded_ = 0;
    QTimer::singleShot(0, this, [this, run] {
        piano_loader_.start([this, run] { LoadPianoSamples(run); });
    });
    // The transport holds the engine's position, level and export callbacks:
    // it exists as long as the engine does.
    AudioControl::GetInstance();
    return true;
}

void AudioBridge::LoadPianoSamples(quint64 run) {
    // The codec libraries (a hundred shared libraries) load here, before the
    // first sample, so a release never waits for them.
    media::FFmpegAvailable();
    for (int key = 1; key <= kPianoKeys; ++key) {
        QFile file(QStringLiteral(":piano/%1.m4a").arg(key));
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
            file.close();
        }
        // Held while the sample goes in: a release waits for it, and no
        // sample of an ended run reaches the next engine.
        std::lock_guard<std::mutex> lock(piano_mutex_);
        if (run != engine_run_) {
            return;
        }
        // A sample that cannot be read or decoded leaves its key silent.
        audio::LoadPitch(std::vector<uint8_t>(bytes.begin(), bytes.end()), key);
        ++piano_keys_loaded_;
    }
}

void AudioBridge::ReleaseAudioEngine() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    // A piano loader still running stops after the sample it is handing
    // over, if any.
    {
        std::lock_guard<std::mutex> lock(piano_mutex_);
        ++engine_run_;
    }
    audio_running_ = false;
    if (audio::exists()) {
        audio::stop();
        audio::destroy();
    }
    JuceMessagePump::GetInstance()->Stop();
}

// ---- Showing a work ----

void AudioBridge::RequestInitWorks() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    // The previous work's history goes now, as the work is shown: edits made
    // while the engine is still being rebuilt belong to the shown work and
    // stay undoable (and the work stays modified).
    emit UndoModuleService::GetInstance()->ClearUndoStack();
    // Listen before asking: the provider answers from its own thread and may
    // reply before this thread would get to connect afterwards.
    initRequested = true;
    connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, this,
            &AudioBridge::StartInitWorks, Qt::UniqueConnection);
    emit ModelProvider::GetInstance()->SnReqRenderingByWorkRendering(
        WorkRenderingRequestEvent(WorkRenderingRequestEvent::kRelease));
}

void AudioBridge::StartInitWorks(vynoa::WorkRenderingResponseEvent event) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    // The work is pushed once per request, on the first "released" reply:
    // replies already queued when the connection is dropped still arrive.
    if (event.GetType() != WorkRenderingResponseEvent::kReleased || !initRequested) {
        return;
    }
    initRequested = false;
    disconnect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, this,
               &AudioBridge::StartInitWorks);
    qDebug().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("bridge start init works"));
    audio::removeAllTracks();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        qDebug().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("no open work to push"));
        return;
    }
    for (const std::shared_ptr<Track>& track : work->GetTracks()) {
        AddTrack(track, false);
    }
    ModifyMasterVolume();
    ModifySoloOrMute();
    AudioControl* control = AudioControl::GetInstance();
    control->SeekByTick(0);
    control->RequestParameterPass();
    qDebug().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("bridge finish init works"));
}

// ---- Tracks ----

void AudioBridge::AddTrack(std::shared_ptr<Track> track, bool applySoloMute) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    if (!track) {
        return;
    }
    track->SetAudioTrackId(audio::addTrack(track->GetType() == Track::kSing ? 0 : 1));
    ModifyTrack(track);
    if (const auto pattern_track = std::dynamic_pointer_cast<PatternTrack>(track)) {
        for (const std::shared_ptr<Pattern>& pattern : pattern_track->GetPatterns()) {
            AddPattern(pattern);
        }
    }
    if (applySoloMute) {
        ModifySoloOrMute();
    }
}

void AudioBridge::RemoveTrack(std::shared_ptr<Track> track) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    if (track && track->GetAudioTrackId() != -1) {
        audio::removeTrack(track->GetAudioTrackId());
    }
    ModifySoloOrMute();
}

void AudioBridge::ModifyTrack(std::shared_ptr<Track> track) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    ModifyTrackVolume(track);
    ModifyReverb(track);
    ModifyReverbSwitch(track);
}

void AudioBridge::ModifyTrackVolume(std::shared_ptr<Track> track) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    if (!track || track->GetAudioTrackId() == -1) {
        return;
    }
    const int id = track->GetAudioTrackId();
    if (track->GetType() == Track::kSing) {
        audio::setAISingerUserVolume(id, DbToGain(track->GetVolume()));
        // A singer the catalogue does not know (or knows no loudness for)
        // leaves the engine's source volume as it was.
        if (const auto sing = std::dynamic_pointer_cast<SingTrack>(track)) {
            if (const std::optional<float> loudness = WorkServices::SingerLoudnessDb(sing->GetAiSingerId())) {
                audio::setAISingerSourceVolume(id, DbToGain(*loudness));
            }
        }
        audio::setAISingerPanorama(id, track->GetPan());
    } else {
        audio::setRawAudioUserVolume(id, DbToGain(track->GetVolume()));
        audio::setRawAudioPanorama(id, track->GetPan());
    }
}

void AudioBridge::ModifyReverb(std::shared_ptr<Track> track) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    if (sing && sing->GetAudioTrackId() != -1) {
        audio::SetPresetReverb(sing->GetAudioTrackId(), sing->GetReverbType(), sing->GetReverbDb());
    }
}

void AudioBridge::ModifyReverbSwitch(std::shared_ptr<Track> track) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    if (sing && sing->GetAudioTrackId() != -1) {
        audio::SetPresetReverbSwitch(sing->GetAudioTrackId(), sing->IsReverbOpen());
    }
}

void AudioBridge::SetTrackReverb(int engineTrackId, int presetType, float db) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    audio::SetPresetReverb(engineTrackId, presetType, db);
}

void AudioBridge::ModifySoloOrMute() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    const QList<std::shared_ptr<Track>> tracks = work->GetTracks();
    bool any_solo = false;
    for (const std::shared_ptr<Track>& track : tracks) {
        any_solo = any_solo || track->IsSolo();
    }
    for (const std::shared_ptr<Track>& track : tracks) {
        // With a soloed track, a soloed track keeps its own mute flag and
        // every other track is silent.
        const bool mute = any_solo && !track->IsSolo() ? true : track->IsMute();
        if (track->GetAudioTrackId() != -1) {
            audio::setTrackMute(track->GetAudioTrackId(), mute);
        }
    }
    qDebug().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("bridge apply solo or mute"));
}

void AudioBridge::ModifyMasterVolume() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    const float db = work->GetMaster().GetVolume();
    audio::setMasterVolume(DbToGain(db));
    qDebug().noquote() << APP_LOG_LINE(kLogCategory, QStringLiteral("bridge set master volume: %1").arg(double(db)));
}

// ---- Patterns ----

void AudioBridge::SendVolumeStretch(const std::shared_ptr<SingPattern>& pattern, int start, int count) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !pattern || count <= 0 || !HasEngineIds(*pattern)) {
        return;
    }
    const int p = pattern->GetRealPos();
    const double t0 = work->TickToTime(p + start);
    const double t1 = work->TickToTime(p + start + count);
    const QList<float> curve = pattern->GetCurve(kCurveVolume);
    std::vector<float> samples;
    for (int i = 0;; ++i) {
        // Stepped by index, so that no rounding drift adds or drops a sample.
        const double t = t0 + i * 0.01;
        if (t >= t1) {
            break;
        }
        const int tick = work->TimeToTick(t) - p;
        const float v = tick >= 0 && tick < curve.size() ? curve[tick] : -1.0f;
        samples.push_back(v >= 0.0f ? v : 1.0f);
    }
    const int index = static_cast<int>((t0 - work->TickToTime(p)) * 100);
    const PatternID& key = pattern->GetPatternId();
    audio::SetVolumeCurve(key.audio_track_id, key.audio_pattern_id, index, samples);
}

void AudioBridge::AddPattern(std::shared_ptr<Pattern> pattern) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !pattern) {
        return;
    }
    const std::shared_ptr<Track> track = work->GetTrackById(pattern->GetPatternId().track_id);
    if (!track) {
        return;  // not a pattern of the open work
    }
    const int engine_track_id = track->GetAudioTrackId();
    const PatternTimes times = TimesOf(*work, *pattern);

    if (const auto sing = std::dynamic_pointer_cast<SingPattern>(pattern)) {
        const int64_t handle = engine_track_id == -1
                                   ? -1
                                   : audio::addAISingerPattern(engine_track_id, times.real_start, times.real_end,
                                                               times.play_start, times.play_end);
        StoreEngineIds(*sing, engine_track_id, handle);
        // The statuses follow the pattern's place: kept now, or once at the
        // end of the edit step that added it.
        NoteUpkeep::Request(sing, work, NoteUpkeep::kCheck);
        if (HasEngineIds(*sing)) {
            // The user's volume curve, as runs of gains every 10 ms.
            const std::shared_ptr<AudioFragment> runs = sing->BuildAudioFragment(work, kCurveVolume);
            const size_t count = runs ? std::min(runs->values.size(), runs->starts.size()) : 0;
            LOG(INFO) << "Volume size " << count;
            for (size_t i = 0; i < count; ++i) {
                audio::SetVolumeCurve(engine_track_id, handle, runs->starts[i], runs->values[i]);
            }
        }
        ModifyPattern(sing);
        return;
    }

    const auto clip = std::dynamic_pointer_cast<AudioPattern>(pattern);
    if (!clip) {
        return;
    }
    StoreSeconds(*clip, times);
    const QString path = clip->GetAudioFilePath();
    if (!QFileInfo::exists(path)) {
        clip->SetLoadState(false);
        emit RefreshAudioPatternResult(clip);
        return;
    }
    int64_t handle = engine_track_id == -1
                         ? -1
                         : audio::addRawAudioPattern(engine_track_id, times.real_start, times.real_end,
                                                     times.play_start, times.play_end, path.toStdString());
    if (handle != -1 && !(audio::getRawAudioPatternRealDuration(engine_track_id, handle) > 0.0)) {
        // The engine keeps a clip it cannot decode as silence; the user is
        // better served by seeing it as not loaded.
        audio::removeRawAudioPattern(engine_track_id, handle);
        handle = -1;
    }
    StoreEngineIds(*clip, engine_track_id, handle);
    // Loaded means the engine holds and plays it: a file it cannot decode
    // (or a track the engine refused) is as unplayable as a missing file.
    clip->SetLoadState(HasEngineIds(*clip));
    emit RefreshAudioPatternResult(clip);
    if (!HasEngineIds(*clip)) {
        return;
    }
    ModifyPattern(clip);
    RefreshAudioPatternWaveform(clip, track);
}

void AudioBridge::RefreshAudioPatternWaveform(const std::shared_ptr<AudioPattern>& clip,
                                              const std::shared_ptr<Track>& track) {
    if (clip->HasWavePeaks()) {
        emit RefreshAudioPatternResult(clip);
        return;
    }
    const int engine_track_id = clip->GetPatternId().audio_track_id;
    const int64_t handle = clip->GetPatternId().audio_pattern_id;
    // The task holds the clip and its track, so both outlive it even when
    // the user deletes them meanwhile; the engine answers a clip it no
    // longer holds with nothing. Both references travel on into the queued
    // call, so the last one is never dropped on the pool thread: the model
    // objects are freed where they live.
    ThreadHandOff::Start(
        QThreadPool::globalInstance(),
        [this, clip, track, engine_track_id, handle]() mutable {
            const double duration = audio::getRawAudioPatternRealDuration(engine_track_id, handle);
            LOG(INFO) << "音频的真是长度 " << duration;
            AudioPattern::WavePeaks peaks = audio::getRawAudioPatternWaveform(engine_track_id, handle, 0.0,
                                                                              duration, kWavePointsPerSecond);
            ThreadHandOff::Post(
                this, [this, clip = std::move(clip), track = std::move(track), peaks = std::move(peaks)]() mutable {
                    if (!peaks.empty()) {
                        clip->SetWavePeaks(std::move(peaks));
                        clip->SetWavePeaksReady(true);
                    }
                    emit RefreshAudioPatternResult(clip);
                });
        },
        0);
}

void AudioBridge::RemovePattern(std::shared_ptr<Pattern> pattern) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    if (!pattern || !HasEngineIds(*pattern)) {
        return;
    }
    const PatternID& key = pattern->GetPatternId();
    if (pattern->GetType() == Track::kSing) {
        audio::removeAISingerPattern(key.audio_track_id, key.audio_pattern_id);
    } else {
        audio::removeRawAudioPattern(key.audio_track_id, key.audio_pattern_id);
    }
}

void AudioBridge::ModifyPattern(std::shared_ptr<Pattern> pattern) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !pattern) {
        return;
    }
    const PatternTimes times = TimesOf(*work, *pattern);
    qDebug().noquote() << APP_LOG_LINE(kLogCategory,
                                       QStringLiteral("modify: %1 real pos: %2 play pos: %3 real dur: %4 play dur: %5")
                                           .arg(pattern->GetType())
                                           .arg(pattern->GetRealPos())
                                           .arg(pattern->GetPlayPos())
                                           .arg(pattern->GetRealDur())
                                           .arg(pattern->GetPlayDur()));
    const QString placed =
        QStringLiteral("modify : %1 real start: %2play start: %3 rel end: %4 play end: %5 real dur: %6 play dur: %7")
            .arg(pattern->GetType())
            .arg(times.real_start)
            .arg(times.play_start)
            .arg(times.real_end)
            .arg(times.play_end)
            .arg(times.real_end - times.real_start)
            .arg(times.play_end - times.play_start);
    qDebug().noquote() << APP_LOG_LINE(kLogCategory, placed);

    const PatternID& key = pattern->GetPatternId();
    if (pattern->GetType() == Track::kSing) {
        if (HasEngineIds(*pattern)) {
            audio::setAISingerPatternRange(key.audio_track_id, key.audio_pattern_id, times.real_start,
                                           times.real_end, times.play_start, times.play_end);
            audio::MuteAISingerPattern(key.audio_track_id, key.audio_pattern_id, pattern->IsMute());
        }
        return;
    }
    const auto clip = std::dynamic_pointer_cast<AudioPattern>(pattern);
    if (!clip) {
        return;
    }
    StoreSeconds(*clip, times);
    if (HasEngineIds(*clip)) {
        audio::setRawAudioPatternRange(key.audio_track_id, key.audio_pattern_id, times.real_start, times.real_end,
                                       times.play_start, times.play_end, true);
        audio::MuteRawAudioPattern(key.audio_track_id, key.audio_pattern_id, clip->IsMute());
        audio::SetRawAudioPatternPitch(key.audio_track_id, key.audio_pattern_id, clip->GetRisingFallingTone());
    }
}

void AudioBridge::SyncTempoChange() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    for (const std::shared_ptr<Track>& track : work->GetTracks()) {
        const auto pattern_track = std::dynamic_pointer_cast<PatternTrack>(track);
        if (!pattern_track) {
            continue;
        }
        for (const std::shared_ptr<Pattern>& pattern : pattern_track->GetPatterns()) {
            if (pattern->GetType() == Track::kSing) {
                // Notes keep their ticks, so the pattern moves in seconds and
                // must be rendered again.
                pattern->MarkDirty();
                ModifyPattern(pattern);
                continue;
            }
            const auto clip = std::dynamic_pointer_cast<AudioPattern>(pattern);
            if (!clip) {
                continue;
            }
            // Audio stays where it is in seconds; only its ticks change, so
            // the engine needs no call.
            const double s = clip->GetStartTime();
            const double length = clip->GetRealDurTime();
            const double offset = clip->GetPlayPosTime();
            const double window = clip->GetPlayDurTime();
            clip->SetRealPos(work->TimeToTick(s));
            clip->set_real_dur(work->TimeToTick(s + length) - clip->GetRealPos());
            clip->SetPlayPos(work->TimeToTick(s + offset) - clip->GetRealPos());
            clip->SetPlayDur(work->TimeToTick(s + offset + window) - clip->GetRealPos() - clip->GetPlayPos());
            emit SnModifyPatternToExpand(clip->GetRealPos() + clip->GetRealDur());
        }
    }
}

void AudioBridge::PlayPitch(int pitch, bool onlyIfChanged) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    if (!onlyIfChanged || pitch != lastPreviewPitch) {
        audio::PlayPitch(pitch);
    }
    lastPreviewPitch = pitch;
}

// ---- Engine queries ----

int AudioBridge::GetMasterNodeId() const {
    return audio::getMasterNodeId();
}

double AudioBridge::GetAudioFileDuration(const QString& path) const {
    return audio::getAudioFileDuration(path.toStdString(), nullptr);
}

QStringList AudioBridge::GetOutputDeviceNames() const {
    QStringList names;
    for (const std::string& name : audio::getOutputAudioDeviceNames()) {
        names << QString::fromStdString(name);
    }
    return names;
}

QString AudioBridge::GetCurrentOutputDeviceName() const {
    return QString::fromStdString(audio::getCurrentAudioDeviceName());
}

void AudioBridge::SetOutputDevice(const QString& name) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    audio::setOutputAudioDevice(name.toStdString());
}

// ---- Engine notifications ----

void AudioBridge::OnDeviceListChanged() {
    if (deviceDialogOpen) {
        return;
    }
    deviceDialogOpen = true;
    emit SnOpenDeviceDialog();
}

void AudioBridge::SlDeviceDialogFinished() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    deviceDialogOpen = false;
}

void AudioBridge::OnSampleRateChanged() {
    // The engine moved the patterns' positions to the new rate but not the
    // rendered fragments: every singing pattern is rendered again.
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        for (const std::shared_ptr<SingPattern>& pattern : work->GetAllSingPatterns()) {
            pattern->MarkDirty();
        }
    }
}

}  // namespace vynoa
