/*
 * Takes a finished task's replies to where they are used, in a fixed order: currency check,
 * running-set check, base reply, addition reply, wave. Whichever way Deliver returns, the
 * fragment's hash is no longer in the running set. The running set and the group lookup go by the
 * fragment hash, while cached replies are keyed by the score hash plus a reply kind. DeliverWave
 * decodes only when the caller brought no decoded audio, and its outcome decides whether the
 * fragment counts as having a wave.
 */
#include "models/rendering/plugins/wr_delivery_task_plugin.h"

#include "ai/engine/synth_util.h"
#include "audio/ai/Fragment.h"
#include "models/rendering/FragmentResults.h"
#include "models/rendering/RenderingLog.h"
#include "works/bean/Work.h"

#include "fastspeech_singing.pb.h"

namespace vynoa {
namespace {

// The fragment is still what its pattern's group holds, for the same engine
// pattern.
bool IsCurrent(const PatternGroups& groups, const FragmentFeature& fragment) {
    // An equal PatternID is not enough: the key stored with the group must also name the same
    // engine target, or the audio would go to ids the group no longer uses.
    const auto group = groups.find(fragment.GetPatternID());
    if (group == groups.cend() || !SameEngineTarget(group.key(), fragment.GetPatternID())) {
        return false;
    }
    for (const FragmentPtr& held : group.value()) {
        if (held->GetHash() == fragment.GetHash()) {
            return true;
        }
    }
    return false;
}

// A window (start, end) that exists (either bound above 0) ends at `phone`
// seconds after the fragment start, at most kMaxFade after its start.
void EndFadeAtPhone(double& start, double& end, double fragment_start, std::optional<double> phone) {
    // With a fragment start of 1.8, a window starting at 2.0 and a phone at 0.5, the end becomes
    // 2.3; that is longer than kMaxFade, so it is pulled back to start + kMaxFade. The start never
    // moves, and a window with both bounds at 0 stays absent.
    if ((start > 0.0 || end > 0.0) && phone) {
        end = fragment_start + *phone;
        if (end - start > FragmentFeature::kMaxFade) {
            end = start + FragmentFeature::kMaxFade;
        }
    }
}

}  // namespace

void WRDeliveryTaskPlugin::Deliver(int task_type, const PatternGroups& groups, RunningSet& running,
                                   ReplyCache& cache, const FragmentPtr& fragment, int& error_code,
                                   std::shared_ptr<audio::Fragment> decoded) {
    const quint64 hash = fragment->GetHash();
    if (!IsCurrent(groups, *fragment)) {
        running.remove(hash);
        return;
    }
    if (!running.contains(hash)) {
        return;
    }
    // Leaving the set before any result is written means a second delivery of the same hash stops
    // at the check above.
    running.remove(hash);

    const quint64 cache_id = fragment->GetScoreHash();
    const std::shared_ptr<Work> work = services_.CurrentWork();
    // The done flag follows the write into the work, so it stays unset when no work is open; the
    // reply is cached either way.
    if (fragment->base_reply_) {
        if (work) {
            WriteBaseResult(*work, *fragment);
            fragment->SetBaseDone(true);
        }
        cache.Put(ReplyCache::Key(cache_id, ReplyCache::kBaseReply), fragment->base_reply_);
    }
    if (fragment->addition_reply_) {
        if (work) {
            WriteAdditionResult(*work, *fragment);
            fragment->SetAdditionDone(true);
        }
        cache.Put(ReplyCache::Key(cache_id, ReplyCache::kAdditionReply), fragment->addition_reply_);
    }
    // Parameter tasks end here, as they carry no wave to deliver.
    if (task_type != kSingingTask || fragment->IsWaveDone()) {
        return;  // a wave already in the engine (from the cache) is not added twice
    }
    // A local code starting at 0 separates a failure of this call from an error the caller's
    // error_code may already hold.
    int wave_error = 0;
    const qint64 id = DeliverWave(*fragment, wave_error, std::move(decoded));
    if (wave_error != 0) {
        error_code = wave_error;
        return;
    }
    // Reached only once the engine has taken the wave, so a refused wave is neither flagged nor
    // cached. The flag and the audio id belong together:
    // WRMergeFragmentPlugin::RemoveOldFragmentData uses the id to remove the audio when the flag
    // is set.
    fragment->SetWaveDone(true);
    fragment->SetAudioId(id);
    cache.Put(ReplyCache::Key(cache_id, ReplyCache::kWaveReply), fragment->wave_reply_);
}

qint64 WRDeliveryTaskPlugin::DeliverWave(const FragmentFeature& fragment, int& error_code,
                                         std::shared_ptr<audio::Fragment> decoded) const {
    if (!decoded) {
        decoded = DecodeWave(fragment);
    }
    const PatternID& key = fragment.GetPatternID();
    // A null result covers both a missing wave reply and a sample rate of 0 or less; decoded audio
    // with no samples is treated the same way.
    if (!decoded || decoded->samples == nullptr || decoded->sampleCount <= 0) {
        WR_WARN("vynoa::WRDeliveryTaskPlugin::DeliverWave",
                QStringLiteral("Fragment %1 的音频无法解码，未交给Audio").arg(fragment.GetHash()));
        error_code = kEngineRefusedError;
        return -1;
    }
    const qint64 id = services_.AddFragment(key.audio_track_id, key.audio_pattern_id, std::move(decoded));
    if (id < 0) {
        error_code = kEngineRefusedError;
        return -1;
    }
    return id;
}

std::shared_ptr<audio::Fragment> WRDeliveryTaskPlugin::DecodeWave(const FragmentFeature& fragment) const {
    const auto wave = fragment.wave_reply_;
    const int rate = services_.SampleRate();
    if (!wave || rate <= 0) {
        return nullptr;
    }
    const double start = fragment.GetStartTime();
    // The stored end time includes the kTail of silence, which is left out of the span handed to
    // the engine.
    const double end = fragment.GetEndTime() - FragmentFeature::kTail;
    double s1 = fragment.fade_start1;
    double e1 = fragment.fade_end1;
    double s2 = fragment.fade_start2;
    double e2 = fragment.fade_end2;
    const ZR::Singing::MetadataReply* base = fragment.base_reply_.get();
    EndFadeAtPhone(s1, e1, start, PredictedPhoneStart(base, 4));
    // The guard is needed because the tail index is computed from the reply itself: with 20
    // predicted phones the tail window ends at phone 16.
    if (base) {
        EndFadeAtPhone(s2, e2, start, PredictedPhoneStart(base, base->predictedphones_size() - 4));
    }
    const std::string& bytes = wave->wavedata();
    return std::make_shared<audio::Fragment>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), start,
                                             end, s1, e1, s2, e2, rate);
}

}  // namespace vynoa
