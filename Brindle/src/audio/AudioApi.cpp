/*
 * Forwards free functions to the single AudioContext and decides which threads may reach it. Calls
 * meant for the engine thread go through onEngine, which refuses any other thread; those open to
 * other threads go through guarded, which turns them away once `released` is raised. Both hold the
 * lifetime lock shared while the context works, and create and the deleting part of destroy take
 * it exclusively, so the context cannot vanish under a running call. The order is create, then
 * start, which also lowers the flag that an earlier destroy left raised.
 */
#include "audio/AudioApi.h"

#include <glog/logging.h>

#include <mutex>
#include <shared_mutex>

#include "audio/AudioContext.h"

namespace audio {

// Starts out false, so before the first create it is the missing context that makes guarded calls
// fail. After a destroy it stays true through a new create until start is called, and guarded
// calls return their failure value for that long.
std::atomic<bool> released{false};

namespace {

// Shared by every call that uses the context, exclusive in create/destroy.
std::shared_mutex lifetime;

// Runs `fn` on the context from the engine thread; `fail` otherwise.
template <typename R, typename Fn>
R onEngine(const char* what, R fail, Fn&& fn)
{
    // Taken before the instance is read, so the pointer stays valid until `fn` has returned. A
    // thread must not lock a shared_mutex it already holds, so `fn` must not call back into a
    // function here that takes this lock.
    std::shared_lock<std::shared_mutex> lock(lifetime);
    AudioContext* ctx = AudioContext::getInstance();
    if (ctx == nullptr) {
        LOG(ERROR) << what << ": the engine is not created";
        return fail;
    }
    if (!ctx->checkThread(what)) {
        return fail;
    }
    return fn(*ctx);
}

template <typename Fn>
void onEngine(const char* what, Fn&& fn)
{
    // Naming bool explicitly selects the overload with a failure value. The result is dropped, so
    // a refused void call leaves a log line as its only trace.
    onEngine<bool>(what, false, [&](AudioContext& ctx) {
        fn(ctx);
        return true;
    });
}

// Any thread: `fail` while released or absent.
template <typename R, typename Fn>
R guarded(R fail, Fn&& fn)
{
    // Tested once without the lock, so a late caller does not queue up behind a destroy in
    // progress. The second test, under the lock, catches a destroy that raised the flag between
    // the first test and the locking.
    if (released.load()) {
        return fail;
    }
    std::shared_lock<std::shared_mutex> lock(lifetime);
    AudioContext* ctx = AudioContext::getInstance();
    if (released.load() || ctx == nullptr) {
        return fail;
    }
    return fn(*ctx);
}

}  // namespace

bool exists()
{
    // Reads the atomic pointer without the lock. The answer can be out of date by the time the
    // caller uses it, so it does not replace the checks in the other calls.
    return AudioContext::exists();
}

bool create()
{
    // Exclusive, because the context may be constructed here. The thread that makes the first call
    // becomes the engine thread. If ctx->create() fails the context remains, and another create
    // from the same thread tries again on it.
    std::unique_lock<std::shared_mutex> lock(lifetime);
    AudioContext* ctx = AudioContext::getInstance();
    if (ctx == nullptr) {
        ctx = AudioContext::createInstance();
    } else if (!ctx->checkThread("audio::create")) {
        return false;
    }
    return ctx->create();
}

bool start()
{
    return onEngine("audio::start", false, [](AudioContext& ctx) {
        // Lowered before the context starts and whatever its start returns: from here on guarded
        // calls are let through again.
        released.exchange(false);
        return ctx.start();
    });
}

bool stop()
{
    return onEngine("audio::stop", false, [](AudioContext& ctx) { return ctx.stop(); });
}

void destroy()
{
    {
        AudioContext* ctx = AudioContext::getInstance();
        // Without a context, as on a second destroy, nothing happens: the flag and the message
        // manager are left alone.
        if (ctx == nullptr || !ctx->checkThread("audio::destroy")) {
            return;
        }
        // Raised before the exclusive lock: new callers on other threads turn
        // back at once, so the lock only waits for those already inside.
        released.exchange(true);
        std::unique_lock<std::shared_mutex> lock(lifetime);
        LOG(INFO) << "audio::AudioContext::destroy";
        AudioContext::deleteInstance();
    }
    // Runs after the inner block has deleted the context and let go of the lock, because the
    // context's tear-down still uses the framework. Asking without creating avoids making a
    // message manager only to delete it, and the objects registered for shutdown go before the
    // manager does.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating()) {
        mm->stopDispatchLoop();
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }
}

int getSampleRate()
{
    // The failure value 0 doubles as the sign that no engine is available; loadRawAudioFile relies
    // on that.
    return guarded(0, [](AudioContext& ctx) { return ctx.getSampleRate(); });
}

std::string getCurrentAudioDeviceName()
{
    // The failure value also fixes the return type R. A bare "" would make R a const char*, to
    // which the lambda's string does not convert.
    return onEngine("audio::getCurrentAudioDeviceName", std::string(),
                    [](AudioContext& ctx) { return ctx.getCurrentAudioDeviceName(); });
}

std::vector<std::string> getOutputAudioDeviceNames()
{
    return onEngine("audio::getOutputAudioDeviceNames", std::vector<std::string>(),
                    [](AudioContext& ctx) { return ctx.getOutputAudioDeviceNames(); });
}

void setOutputAudioDevice(std::string name)
{
    onEngine("audio::setOutputAudioDevice", [&](AudioContext& ctx) { ctx.setOutputAudioDevice(name); });
}

int addTrack(int type)
{
    return onEngine("audio::addTrack", -1, [&](AudioContext& ctx) { return ctx.addTrack(type); });
}

bool removeTrack(int trackId)
{
    return onEngine("audio::removeTrack", false,
                    [&](AudioContext& ctx) { return ctx.removeTrack(trackId); });
}

void removeAllTracks()
{
    onEngine("audio::removeAllTracks", [](AudioContext& ctx) { ctx.removeAllTracks(); });
}

bool exportAudio(std::vector<int> nodeIds, std::vector<std::string> paths, int channels,
                 int sampleRate, int bitsOrBitRate, double start, double duration)
{
    return onEngine("audio::exportAudio", false, [&](AudioContext& ctx) {
        // The lambda captures by reference, which works because onEngine runs it before returning.
        // The shared lock covers only the checks and the set-up of the export; the rendering goes
        // on after this call has returned.
        return ctx.exportTracks(nodeIds, paths, channels, sampleRate, bitsOrBitRate, start,
                                duration);
    });
}

void cancelExport()
{
    onEngine("audio::cancelExport", [](AudioContext& ctx) { ctx.cancelExport(); });
}

int getMasterNodeId()
{
    return guarded(0, [](AudioContext& ctx) { return ctx.getMasterNodeId(); });
}

void startBeat() { onEngine("audio::startBeat", [](AudioContext& ctx) { ctx.startBeat(); }); }
void stopBeat() { onEngine("audio::stopBeat", [](AudioContext& ctx) { ctx.stopBeat(); }); }
void seek(double seconds) { onEngine("audio::seek", [&](AudioContext& ctx) { ctx.seek(seconds); }); }

bool isPlaying()
{
    return onEngine("audio::isPlaying", false, [](AudioContext& ctx) { return ctx.isPlaying(); });
}

double getPlayPosition()
{
    return onEngine("audio::getPlayPosition", 0.0,
                    [](AudioContext& ctx) { return ctx.getPlayPosition(); });
}

void startMetronome() { onEngine("audio::startMetronome", [](AudioContext& ctx) { ctx.startMetronome(); }); }
void stopMetronome() { onEngine("audio::stopMetronome", [](AudioContext& ctx) { ctx.stopMetronome(); }); }

void SetSongTempos(std::vector<TempoMark> marks)
{
    // `marks` is this function's own copy, so it can be moved into the context. If the call is
    // refused, the move does not happen and the marks are simply dropped.
    onEngine("audio::SetSongTempos", [&](AudioContext& ctx) { ctx.SetSongTempos(std::move(marks)); });
}

void SetSongBeats(std::vector<BeatMark> marks)
{
    onEngine("audio::SetSongBeats", [&](AudioContext& ctx) { ctx.SetSongBeats(std::move(marks)); });
}

void PlayPitch(int pitch) { onEngine("audio::PlayPitch", [&](AudioContext& ctx) { ctx.PlayPitch(pitch); }); }

bool LoadPitch(std::vector<uint8_t> bytes, int index)
{
    // The lifetime lock is held shared for the whole load, so a destroy that begins meanwhile
    // waits until the sample is done.
    return guarded(false, [&](AudioContext& ctx) { return ctx.LoadPitch(bytes, index); });
}

void setMasterVolume(float gain)
{
    onEngine("audio::setMasterVolume", [&](AudioContext& ctx) { ctx.setMasterVolume(gain); });
}

void setAISingerUserVolume(int trackId, float gain)
{
    onEngine("audio::setAISingerUserVolume",
             [&](AudioContext& ctx) { ctx.setAISingerUserVolume(trackId, gain); });
}

void setRawAudioUserVolume(int trackId, float gain)
{
    onEngine("audio::setRawAudioUserVolume",
             [&](AudioContext& ctx) { ctx.setRawAudioUserVolume(trackId, gain); });
}

void setAISingerSourceVolume(int trackId, float gain)
{
    onEngine("audio::setAISingerSourceVolume",
             [&](AudioContext& ctx) { ctx.setAISingerSourceVolume(trackId, gain); });
}

void setAISingerPanorama(int trackId, float pan)
{
    onEngine("audio::setAISingerPanorama",
             [&](AudioContext& ctx) { ctx.setAISingerPanorama(trackId, pan); });
}

void setRawAudioPanorama(int trackId, float pan)
{
    onEngine("audio::setRawAudioPanorama",
             [&](AudioContext& ctx) { ctx.setRawAudioPanorama(trackId, pan); });
}

void setTrackMute(int trackId, bool mute)
{
    onEngine("audio::setTrackMute", [&](AudioContext& ctx) { ctx.setTrackMute(trackId, mute); });
}

void SetPresetReverbSwitch(int trackId, bool on)
{
    onEngine("audio::SetPresetReverbSwitch",
             [&](AudioContext& ctx) { ctx.SetPresetReverbSwitch(trackId, on); });
}

void SetPresetReverb(int trackId, int presetType, float db)
{
    onEngine("audio::SetPresetReverb",
             [&](AudioContext& ctx) { ctx.SetPresetReverb(trackId, presetType, db); });
}

int64_t addAISingerPattern(int trackId, double realStart, double realEnd, double playStart,
                           double playEnd)
{
    // The cast makes R an int64_t. With a plain -1 it would be int, and a large pattern handle
    // would be cut on its way out.
    return onEngine("audio::addAISingerPattern", int64_t(-1), [&](AudioContext& ctx) {
        return ctx.addAISingerPattern(trackId, realStart, realEnd, playStart, playEnd);
    });
}

bool removeAISingerPattern(int trackId, int64_t pattern)
{
    return onEngine("audio::removeAISingerPattern", false,
                    [&](AudioContext& ctx) { return ctx.removeAISingerPattern(trackId, pattern); });
}

bool setAISingerPatternRange(int trackId, int64_t pattern, double realStart, double realEnd,
                             double playStart, double playEnd)
{
    return onEngine("audio::setAISingerPatternRange", false, [&](AudioContext& ctx) {
        return ctx.setAISingerPatternRange(trackId, pattern, realStart, realEnd, playStart, playEnd);
    });
}

void MuteAISingerPattern(int trackId, int64_t pattern, bool mute)
{
    onEngine("audio::MuteAISingerPattern",
             [&](AudioContext& ctx) { ctx.MuteAISingerPattern(trackId, pattern, mute); });
}

bool SetVolumeCurve(int trackId, int64_t pattern, int index, const std::vector<float>& curve)
{
    return onEngine("audio::SetVolumeCurve", false,
                    [&](AudioContext& ctx) { return ctx.SetVolumeCurve(trackId, pattern, index, curve); });
}

std::vector<float> GetVolumeCurve(int trackId, int64_t pattern)
{
    return onEngine("audio::GetVolumeCurve", std::vector<float>(),
                    [&](AudioContext& ctx) { return ctx.GetVolumeCurve(trackId, pattern); });
}

int64_t AddAISingerFragment(int trackId, int64_t pattern, std::shared_ptr<Fragment> fragment)
{
    // The fragment is moved only when the context is reached. The same -1 reports a released
    // engine, an unknown track or pattern and a null fragment, so the caller cannot tell these
    // apart.
    return guarded(int64_t(-1), [&](AudioContext& ctx) {
        return ctx.AddAISingerFragment(trackId, pattern, std::move(fragment));
    });
}

bool RemoveAISingerFragment(int trackId, int64_t pattern, int64_t fragmentId)
{
    return guarded(false, [&](AudioContext& ctx) {
        return ctx.RemoveAISingerFragment(trackId, pattern, fragmentId);
    });
}

void RemoveAllFragments(int trackId, int64_t pattern)
{
    // guarded has no form for void functions, so the lambda returns a bool that is not used.
    guarded(false, [&](AudioContext& ctx) {
        ctx.RemoveAllFragments(trackId, pattern);
        return true;
    });
}

int64_t addRawAudioPattern(int trackId, double realStart, double realEnd, double playStart,
                           double playEnd, std::string path)
{
    return onEngine("audio::addRawAudioPattern", int64_t(-1), [&](AudioContext& ctx) {
        return ctx.addRawAudioPattern(trackId, realStart, realEnd, playStart, playEnd, path);
    });
}

std::shared_ptr<const ClipAudio> loadRawAudioFile(const std::string& path, media::DecodeTask* task,
                                                  media::DecodeError* why)
{
    // Only the rate is read under the engine's lock: a release never waits
    // for a decode.
    const int rate = getSampleRate();
    if (rate <= 0) {
        LOG(ERROR) << "audio::loadRawAudioFile: the engine does not run";
        if (why) {
            *why = media::DecodeError::kUnreadable;
        }
        return nullptr;
    }
    LOG(INFO) << "audio::loadRawAudioFile" << ", path " << path << ", sample rate " << rate;
    // The load gets the rate read above, even if the engine moves to another rate while the file
    // is being decoded.
    return ClipAudio::load(path, rate, task, why);
}

void shareRawAudioFile(const std::shared_ptr<const ClipAudio>& audio, const std::string& path)
{
    // Needs neither the context nor the lifetime lock, so it does not depend on whether the engine
    // runs.
    ClipAudio::share(audio, path);
}

bool removeRawAudioPattern(int trackId, int64_t pattern)
{
    return onEngine("audio::removeRawAudioPattern", false,
                    [&](AudioContext& ctx) { return ctx.removeRawAudioPattern(trackId, pattern); });
}

bool setRawAudioPatternRange(int trackId, int64_t pattern, double realStart, double realEnd,
                             double playStart, double playEnd, bool apply)
{
    return onEngine("audio::setRawAudioPatternRange", false, [&](AudioContext& ctx) {
        return ctx.setRawAudioPatternRange(trackId, pattern, realStart, realEnd, playStart, playEnd,
                                           apply);
    });
}

void MuteRawAudioPattern(int trackId, int64_t pattern, bool mute)
{
    onEngine("audio::MuteRawAudioPattern",
             [&](AudioContext& ctx) { ctx.MuteRawAudioPattern(trackId, pattern, mute); });
}

void SetRawAudioPatternPitch(int trackId, int64_t pattern, float semitones)
{
    onEngine("audio::SetRawAudioPatternPitch",
             [&](AudioContext& ctx) { ctx.SetRawAudioPatternPitch(trackId, pattern, semitones); });
}

double getRawAudioPatternRealDuration(int trackId, int64_t pattern)
{
    // The answer 0.0 also stands for a released engine or an unknown track.
    return guarded(0.0, [&](AudioContext& ctx) {
        return ctx.getRawAudioPatternRealDuration(trackId, pattern);
    });
}

std::list<std::vector<float>> getRawAudioPatternWaveform(int trackId, int64_t pattern,
                                                         double start, double duration,
                                                         int pointPerSec)
{
    // The shared lock is held until the points are collected, so a destroy waits for the request.
    // An empty list is also the answer when the engine is released.
    return guarded(std::list<std::vector<float>>(), [&](AudioContext& ctx) {
        return ctx.getRawAudioPatternWaveform(trackId, pattern, start, duration, pointPerSec);
    });
}

}  // namespace audio
