#pragma once
// What the playback tests share: the process-wide provider hub with the
// fake rendering provider on its own thread, works built in the test (made
// the open work through WorkServices), and views of the engine's nodes.

#include <QCoreApplication>
#include <QThread>

#include <memory>

#include "audio/AISingerNode.h"
#include "audio/AudioContext.h"
#include "audio/PanoramaNode.h"
#include "audio/PresetReverbNode.h"
#include "audio/RawAudioNode.h"
#include "models/provider/ModelProvider.h"
#include "models/support/FakeRenderingProvider.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa::test {

// Generous: a loaded two-core machine, or a sanitized build.
constexpr int kPlaybackWaitMs = 30000;

// The process-wide hub, started with the fake rendering provider (and any
// `others`, such as a settings store in a folder of the test). Start once
// per test program; Release at its end waits for the fake's thread, so
// nothing outlives the test.
class PlaybackHub {
public:
    FakeRenderingProvider* Start(const QList<ModelProvider::ProviderEntry>& others = {}) {
        ModelProvider::GetInstance()->Init(QList<ModelProvider::ProviderEntry>{FakeRenderingProvider::Entry(&rendering_)} +
                                           others);
        thread_ = rendering_ ? rendering_->thread() : nullptr;
        return rendering_;
    }
    bool Release(int timeout_ms = kPlaybackWaitMs) {
        ModelProvider::GetInstance()->SlRelease();
        const bool ended = !thread_ || thread_->wait(timeout_ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rendering_ = nullptr;
        thread_ = nullptr;
        return ended;
    }

private:
    FakeRenderingProvider* rendering_ = nullptr;
    QThread* thread_ = nullptr;
};

// A work at 120 BPM (960 ticks a second) and 4/4 from the start, `duration`
// ticks long, with no tracks.
inline std::shared_ptr<Work> MakePlaybackWork(int duration = 57600) {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddBeat(0, 4, 4);
    work->SetDuration(duration);
    return work;
}

inline std::shared_ptr<SingTrack> AddSingingTrack(Work& work, const QString& singer = QString()) {
    auto track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), singer);
    work.AddTrack(track);
    return track;
}

inline std::shared_ptr<AudioTrack> AddClipTrack(Work& work) {
    auto track = std::make_shared<AudioTrack>();
    work.AddTrack(track);
    return track;
}

inline std::shared_ptr<SingPattern> AddSingPattern(SingTrack& track, int real_pos, int real_dur, int play_pos = 0,
                                                   int play_dur = -1) {
    auto pattern = std::make_shared<SingPattern>(QString(), real_pos, real_dur, play_pos,
                                                 play_dur < 0 ? real_dur : play_dur);
    track.AddPattern(pattern);
    return pattern;
}

inline std::shared_ptr<AudioPattern> AddClip(AudioTrack& track, const QString& path, int real_pos, int real_dur,
                                             int play_pos = 0, int play_dur = -1) {
    auto clip = std::make_shared<AudioPattern>(path, QStringLiteral("clip"), real_pos, real_dur, play_pos,
                                               play_dur < 0 ? real_dur : play_dur);
    track.AddPattern(clip);
    return clip;
}

// ---- The engine's nodes of a track (null when the engine has no such track) ----

inline std::vector<juce::AudioProcessor*> TrackNodes(int engine_track_id) {
    auto* context = audio::AudioContext::getInstance();
    return context ? context->getTrackNodes(engine_track_id) : std::vector<juce::AudioProcessor*>();
}

inline audio::PanoramaNode* PanNode(int engine_track_id) {
    const auto nodes = TrackNodes(engine_track_id);
    return nodes.empty() ? nullptr : dynamic_cast<audio::PanoramaNode*>(nodes.back());
}

inline audio::AISingerNode* SingerNode(int engine_track_id) {
    const auto nodes = TrackNodes(engine_track_id);
    return nodes.empty() ? nullptr : dynamic_cast<audio::AISingerNode*>(nodes.front());
}

inline audio::RawAudioNode* ClipNode(int engine_track_id) {
    const auto nodes = TrackNodes(engine_track_id);
    return nodes.empty() ? nullptr : dynamic_cast<audio::RawAudioNode*>(nodes.front());
}

inline audio::PresetReverbNode* ReverbNode(int engine_track_id) {
    for (juce::AudioProcessor* node : TrackNodes(engine_track_id)) {
        if (auto* reverb = dynamic_cast<audio::PresetReverbNode*>(node)) {
            return reverb;
        }
    }
    return nullptr;
}

// Seconds as the engine's sample positions (truncated toward zero).
inline int32_t Samples(double seconds, int rate) {
    return static_cast<int32_t>(seconds * rate);
}

}  // namespace vynoa::test
