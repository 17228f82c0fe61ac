/*
 * Connects rendering to the open work, the singer catalogue and the audio engine through
 * replaceable function members. ForProgram fills the members with lambdas over the process-wide
 * objects, and the const methods forward to them. Each forwarding method tests its member first,
 * because calling an empty std::function throws, and falls back to a neutral result instead.
 */
#include "models/rendering/RenderingServices.h"

#include "audio/AudioApi.h"
#include "models/singer/SingerCenter.h"
#include "models/works/UserWorkCenter.h"
#include "works/bean/Work.h"

namespace vynoa {

RenderingServices RenderingServices::ForProgram() {
    RenderingServices services;
    // The centre is asked on each call, not captured, so the result follows whichever work is open
    // at that moment.
    services.current_work = [] { return UserWorkCenter::GetInstance()->GetCurrentWork(); };
    services.reset_work_stamp = [] { UserWorkCenter::GetInstance()->ResetStamp(); };
    services.singer_name = [](const QString& id) { return SingerCenter::GetInstance()->GetSingerNameById(id); };
    services.sample_rate = [] { return audio::getSampleRate(); };
    services.add_fragment = [](int track_id, qint64 pattern, std::shared_ptr<audio::Fragment> fragment) {
        // The engine's return value is widened to the signed 64-bit id that the member's signature
        // promises, which leaves room for -1 as the refusal value.
        return static_cast<qint64>(audio::AddAISingerFragment(track_id, pattern, std::move(fragment)));
    };
    services.remove_fragment = [](int track_id, qint64 pattern, qint64 fragment_id) {
        return audio::RemoveAISingerFragment(track_id, pattern, fragment_id);
    };
    services.remove_all_fragments = [](int track_id, qint64 pattern) { audio::RemoveAllFragments(track_id, pattern); };
    // post_finish_rendering is still empty here, so PostFinishRendering does nothing until a
    // caller assigns it.
    return services;
}

std::shared_ptr<Work> RenderingServices::CurrentWork() const {
    return current_work ? current_work() : nullptr;
}

void RenderingServices::ResetWorkStamp() const {
    if (reset_work_stamp) {
        reset_work_stamp();
    }
}

QString RenderingServices::SingerName(const QString& singer_id) const {
    return singer_name ? singer_name(singer_id) : singer_id;
}

void RenderingServices::PostFinishRendering(const QVariantMap& extras) const {
    if (post_finish_rendering) {
        post_finish_rendering(extras);
    }
}

// Without a provider the rate reads 0, the same value as for a released engine, so callers need
// one check for both.
int RenderingServices::SampleRate() const {
    return sample_rate ? sample_rate() : 0;
}

qint64 RenderingServices::AddFragment(int track_id, qint64 pattern, std::shared_ptr<audio::Fragment> fragment) const {
    // With no engine function the fragment is not handed on, and this call's reference to it ends
    // on return.
    return add_fragment ? add_fragment(track_id, pattern, std::move(fragment)) : -1;
}

bool RenderingServices::RemoveFragment(int track_id, qint64 pattern, qint64 fragment_id) const {
    return remove_fragment ? remove_fragment(track_id, pattern, fragment_id) : false;
}

void RenderingServices::RemoveAllFragments(int track_id, qint64 pattern) const {
    if (remove_all_fragments) {
        remove_all_fragments(track_id, pattern);
    }
}

}  // namespace vynoa
