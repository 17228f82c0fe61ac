/*
 * Turns user transport commands into calls on the audio engine and rendering requests, and turns
 * the engine's reports back into Qt signals. Engine callbacks store positions, levels and export
 * progress in `reports_`; OnReportTick takes them out, updates `play_pos_`, and may loop back
 * through Seek or emit ForcePause. Starting play is split in two: StartPlayback records the intent
 * and requests a singing pass, and Play starts the engine's transport. Seek, StartPlayback and
 * SetLoopEnabled end by re-arming the loop and end checks, which compare against `play_pos_` and
 * `end_time_`, so those values must be updated first.
 */
#include "models/audio/AudioControl.h"

#include <algorithm>
#include <utility>

#include "audio/AudioApi.h"
#include "audio/Callbacks.h"
#include "models/audio/OnOwnerThread.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/provider/ModelProvider.h"
#include "models/works/WorkServices.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/PatternTrack.h"

namespace vynoa {
namespace {

// The interrupt request's "wr_error_code" when the user stopped the pass.
constexpr int kUserInterrupt = 1;

}  // namespace

AudioControl::AudioControl() {
    // The engine's threads only store; the report timer below takes the
    // values on this thread.
    EngineReports* reports = &reports_;
    // The lambda holds a raw pointer into this object, so the destructor has to unregister it
    // before `reports_` is destroyed.
    audio::setPositionCallback([reports](double seconds) { reports->StorePosition(seconds); });
    audio::setLevelCallback([reports](int id, float left, float right) { reports->StoreLevel(id, left, right); });
    audio::setExportProgressCallback([reports](double fraction) { reports->StoreExportProgress(fraction); });
    audio::setExportEndCallback([this] {
        // Queued, so OnExportFinished runs from this object's event loop and can touch
        // `exporting_` and the timers without a lock. It also cannot run in the middle of
        // StartExportAudio.
        QMetaObject::invokeMethod(this, [this] { OnExportFinished(false); }, Qt::QueuedConnection);
    });
    audio::setExportFailedCallback([this] {
        QMetaObject::invokeMethod(this, [this] { OnExportFinished(true); }, Qt::QueuedConnection);
    });

    connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, this,
            &AudioControl::OnRenderingResult);

    // Single shot: one timeout ends the hold that SetPlayState starts when playback stops.
    meter_timer_.setSingleShot(true);
    connect(&meter_timer_, &QTimer::timeout, this, &AudioControl::OnMeterTimeout);
    // Qt's default coarse timers may drift by a few percent; the precise type keeps the position
    // display and the loop check on a steady beat.
    report_timer_.setTimerType(Qt::PreciseTimer);
    report_timer_.setInterval(kReportIntervalMs);
    connect(&report_timer_, &QTimer::timeout, this, &AudioControl::OnReportTick);
}

AudioControl::~AudioControl() {
    // The registered lambdas point at this object and its `reports_`. The members are destroyed
    // after this body, so the callbacks are detached while their targets still exist.
    audio::setPositionCallback(nullptr);
    audio::setLevelCallback(nullptr);
    audio::setExportProgressCallback(nullptr);
    audio::setExportEndCallback(nullptr);
    audio::setExportFailedCallback(nullptr);
}

// ---- Transport ----

void AudioControl::Seek(double seconds) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    double p = std::max(0.0, seconds);  // NaN becomes 0 as well
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        // With a 180 s work, Seek(200) lands on 180 and Seek(-5) on 0. Without an open work there
        // is no upper bound.
        p = std::min(p, work->TickToTime(work->GetDuration()));
    }
    seek_pos_ = p;
    // Sets `play_pos_` before the steps below; RefreshPlayArming at the end compares against the
    // new position.
    EmitPosChanged(p);
    PostRendering(WorkRenderingRequestEvent::kSeek, "play_pos", p);
    audio::seek(p);
    // From here on, positions the engine reported before the seek are stale.
    reports_.BeginEpoch();
    RefreshPlayArming();
}

void AudioControl::SeekByTick(int tick) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // A negative tick needs no check here, because Seek clamps the resulting time to 0.
    Seek(work ? work->TickToTime(tick) : 0.0);
}

void AudioControl::StartPlayback() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    // Emitted while `pass_finished` is still true, so listeners can complete their pending edits.
    // Swapping this with the next line would have IsPassFinished refuse them.
    emit PassAboutToStart();
    pass_finished = false;
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (work) {
        // Done before the request is posted, so that the singing pass works from the recomputed
        // breaths.
        work->ResetComputedSpLens();
    }
    PostRendering(WorkRenderingRequestEvent::kSinging);
    SetPlayState(true);
    // Fixed for this run: the end check uses this value until the next StartPlayback or
    // set_end_time. It has to be set before RefreshPlayArming, which compares it with the play
    // position.
    end_time_ = work ? work->GetSongEndTime() : 0.0;
    RefreshPlayArming();
}

void AudioControl::Play() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    audio::startBeat();
}

void AudioControl::Pause() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    audio::stopBeat();
}

void AudioControl::Stop() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    Pause();
    // Also emits PosChanged and asks rendering to re-order around the start. The play intent is
    // dropped afterwards, so PlayStateChanged listeners already see position 0.
    SeekByTick(0);
    SetPlayState(false);
}

bool AudioControl::IsPlaying() const {
    return audio::isPlaying();
}

void AudioControl::SetPlayState(bool is_play) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    // Repeated calls with the same state neither restart the meter hold nor emit PlayStateChanged
    // again.
    if (is_play == is_play_) {
        return;
    }
    is_play_ = is_play;
    if (is_play) {
        rms_enabled_ = true;
        // Cancels a hold left from the previous stop; otherwise its timeout would switch the
        // levels off in the middle of the new playback.
        meter_timer_.stop();
    } else if (!meter_timer_.isActive()) {
        // `rms_enabled_` stays true during the hold, which keeps the report timer running until
        // OnMeterTimeout clears it.
        meter_timer_.start(kMeterHoldMs);
    }
    // Reads `is_play_` and `rms_enabled_`, so it follows both assignments.
    UpdateReportTimer();
    emit PlayStateChanged(is_play);
}

bool AudioControl::IsPlayPosRendered() const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return true;
    }
    for (const std::shared_ptr<Track>& track : work->GetSingTracks()) {
        const auto pattern_track = std::dynamic_pointer_cast<PatternTrack>(track);
        if (!pattern_track) {
            continue;
        }
        for (const std::shared_ptr<Pattern>& pattern : pattern_track->GetPatterns()) {
            const auto sing = std::dynamic_pointer_cast<SingPattern>(pattern);
            if (!sing) {
                continue;
            }
            // Fragment times are relative to the pattern, so its start in seconds is added. For a
            // pattern at 10 s, a fragment from 0.5 to 2.0 covers 10.5 to 12.0: if it is not done,
            // position 12.0 gives false and 12.1 is not held back by it.
            const double t0 = work->TickToTime(sing->GetRealPos());
            const QMap<quint64, SingPattern::FragmentInfo> fragments = sing->GetFragmentInfos();
            for (const SingPattern::FragmentInfo& info : fragments) {
                if (!info.done && t0 + info.start <= play_pos_ && play_pos_ <= t0 + info.end) {
                    return false;
                }
            }
        }
    }
    return true;
}

void AudioControl::RefreshPlayArming() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    // A limit is armed when it still lies ahead of the play position. With a loop from 4 to 8 s, a
    // play position of 3 arms it, while 8 or 9 leaves it unarmed and playback runs on past the
    // loop. Just the flag of the current mode is updated, so a change of mode needs another call,
    // as SetLoopEnabled makes.
    if (work->IsLoop()) {
        loop_armed_ = work->TickToTime(work->GetLoopEnd()) > play_pos_;
    } else {
        stop_armed_ = end_time_ > play_pos_;
    }
}

void AudioControl::CheckLoopAndEnd() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    if (work->IsLoop()) {
        if (loop_armed_ && play_pos_ > work->TickToTime(work->GetLoopEnd())) {
            // Seek re-arms from the loop start, so the next pass through the loop is caught again.
            // For a loop from 4 to 8 s, a report of 8.01 jumps back to 4.
            Seek(work->TickToTime(work->GetLoopStart()));
        }
    } else if (stop_armed_ && play_pos_ > end_time_) {
        emit ForcePause();
    }
}

void AudioControl::SetLoopEnabled(bool on) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        work->SetLoop(on);
    }
    // Follows SetLoop, because the arming depends on which mode the work is in now.
    RefreshPlayArming();
    emit StateChanged();
}

void AudioControl::SetFlagEnabled(bool on) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        work->SetLastPlay(on);
    }
    emit StateChanged();
}

void AudioControl::NotifyStateChanged() {
    emit StateChanged();
}

int AudioControl::play_pos_tick() const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work ? work->TimeToTick(play_pos_) : 0;
}

void AudioControl::set_rms_enabled(bool enabled) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    rms_enabled_ = enabled;
    UpdateReportTimer();
}

void AudioControl::EmitPosChanged(double seconds) {
    // The clamp repeats Seek's for positions that come straight from the engine's reports.
    play_pos_ = std::max(0.0, seconds);
    emit PosChanged(play_pos_);
}

// ---- Metronome ----

AudioControl::MetronomeMarks AudioControl::BuildMetronomeMarks(const Work& work) {
    MetronomeMarks marks;
    for (int i = 0; i < work.GetTempoCount(); ++i) {
        // Null entries are skipped, so the lists may be shorter than the work's counts.
        if (const std::shared_ptr<Tempo> tempo = work.GetTempo(i)) {
            marks.tempos.push_back({work.TickToTime(tempo->GetTick()), double(tempo->GetBpm())});
        }
    }
    for (int i = 0; i < work.GetBeatCount(); ++i) {
        if (const std::shared_ptr<Beat> beat = work.GetBeat(i)) {
            // The denominator comes first: a 3/4 signature is passed as 4, 3.
            marks.beats.push_back(
                {beat->GetDenominator(), beat->GetNumerator(), work.TickToTime(work.GetBeatTick(beat))});
        }
    }
    return marks;
}

void AudioControl::StartMetronome() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        MetronomeMarks marks = BuildMetronomeMarks(*work);
        audio::SetSongTempos(std::move(marks.tempos));
        audio::SetSongBeats(std::move(marks.beats));
    }
    audio::startMetronome();
}

void AudioControl::StopMetronome() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    audio::stopMetronome();
}

// ---- Rendering ----

void AudioControl::PostRendering(int type, const char* key, const QVariant& value) {
    WorkRenderingRequestEvent event(type);
    // Without a key the event carries its type alone.
    if (key) {
        event.AddParam(QString::fromLatin1(key), value);
    }
    emit ModelProvider::GetInstance()->SnReqRenderingByWorkRendering(event);
}

void AudioControl::RequestParameterPass() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    emit PassAboutToStart();
    pass_finished = false;
    // The breaths the next play computes belong to the fragments' content:
    // computed now as well, the fragments this pass fetches are the ones the
    // play sings, and it asks the service only for their waves.
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        work->ResetComputedSpLens();
    }
    PostRendering(WorkRenderingRequestEvent::kParameter);
}

void AudioControl::RequestExportRendering() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    PostRendering(WorkRenderingRequestEvent::kSinging, "export_audio", true);
}

void AudioControl::InterruptRendering() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    PostRendering(WorkRenderingRequestEvent::kInterrupt, "wr_error_code", kUserInterrupt);
}

void AudioControl::OnRenderingResult(vynoa::WorkRenderingResponseEvent event) {
    // A pass that has read the model, was interrupted or failed no longer
    // holds the editors back.
    const int type = event.GetType();
    // The `pass_finished` test makes PassFinished fire once per closed gate: if an interrupted
    // reply is followed by a failed one, the second finds the flag already true and emits nothing.
    if ((type == WorkRenderingResponseEvent::kPassEnded || type == WorkRenderingResponseEvent::kInterrupted ||
         type == WorkRenderingResponseEvent::kFailed) && !pass_finished) {
        pass_finished = true;
        emit PassFinished();
    }
}

// ---- Export ----

bool AudioControl::StartExportAudio(std::vector<int> nodeIds, std::vector<std::string> paths, int channels,
                                    int sampleRate, int bitsOrBitRate, double start, double duration) {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return false;
    }
    // Cleared before the engine starts, since the export thread may store a fraction before
    // exportAudio returns.
    reports_.ResetExportProgress();
    const bool started = audio::exportAudio(std::move(nodeIds), std::move(paths), channels, sampleRate,
                                            bitsOrBitRate, start, duration);
    if (started) {
        // Set after the call, which is early enough: the end and failure callbacks are queued to
        // this thread and cannot run until this method has returned.
        exporting_ = true;
        UpdateReportTimer();
    }
    return started;
}

void AudioControl::CancelExportAudio() {
    if (!OnOwnerThread(this, APP_FUNCTION_NAME)) {
        return;
    }
    audio::cancelExport();
    // Without a running export the epoch is left alone, so valid playback positions are not
    // discarded.
    if (exporting_) {
        exporting_ = false;
        reports_.BeginEpoch();  // playback is back where it was before the export
        UpdateReportTimer();
    }
}

void AudioControl::OnExportFinished(bool failed) {
    if (exporting_) {
        // The last fraction may have been stored since the latest tick. It is taken here, while
        // `exporting_` is still set, so it reaches listeners before the end or failure signal.
        if (const std::optional<double> progress = reports_.TakeExportProgress()) {
            emit ExportAudioProgress(*progress);
        }
        exporting_ = false;
        // The engine put its position back where playback was; the positions
        // the export rendered are not the song's play position.
        reports_.BeginEpoch();
        UpdateReportTimer();
    }
    if (failed) {
        emit ExportAudioFailed();
    } else {
        emit ExportAudioEnd();
    }
}

// ---- Reports ----

void AudioControl::UpdateReportTimer() {
    // The three reasons are independent: an export keeps the timer running with playback and
    // meters off. Code that changes one of these flags has to call this method afterwards, or the
    // reports stall or the timer runs on needlessly.
    const bool needed = is_play_ || rms_enabled_ || exporting_;
    if (needed && !report_timer_.isActive()) {
        // Levels kept while nobody read them are old news.
        reports_.TakeLevels(nullptr);
        report_timer_.start();
    } else if (!needed && report_timer_.isActive()) {
        report_timer_.stop();
    }
}

void AudioControl::OnReportTick() {
    // While an export renders the graph, the clock runs through the export's
    // range, not the song's play position.
    const std::optional<double> position = reports_.TakePosition();
    if (position && !exporting_) {
        EmitPosChanged(*position);
        // Runs after `play_pos_` is updated. It may call Seek, which emits PosChanged a second
        // time within this tick.
        CheckLoopAndEnd();
    }
    if (rms_enabled_) {
        reports_.TakeLevels([this](int id, float left, float right) { emit RmsChanged(id, left, right); });
    } else {
        // Discards levels while the meters are off, so none wait to be shown when they come back
        // on.
        reports_.TakeLevels(nullptr);
    }
    if (exporting_) {
        if (const std::optional<double> progress = reports_.TakeExportProgress()) {
            emit ExportAudioProgress(*progress);
        }
    }
}

void AudioControl::OnMeterTimeout() {
    rms_enabled_ = false;
    // Stops the report timer unless playback or an export still needs it.
    UpdateReportTimer();
}

}  // namespace vynoa
