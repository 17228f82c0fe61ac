/*
 * Completes a fragment from cached replies in three steps: base, addition, wave. Each step
 * searches the cache only for an empty slot and delivers only while its done flag is unset, so
 * repeated passes over one fragment do not deliver the same result twice. WRDeliveryTaskPlugin
 * does the decoding and the hand-over of the wave.
 */
#include "models/rendering/plugins/wr_cached_plugin.h"

#include "models/rendering/FragmentResults.h"
#include "models/rendering/RenderingLog.h"
#include "models/rendering/plugins/wr_delivery_task_plugin.h"
#include "audio/ai/Fragment.h"
#include "works/bean/Work.h"

#include "fastspeech_singing.pb.h"

namespace vynoa {
namespace {

QString Present(bool present) {
    return present ? QStringLiteral("设置") : QStringLiteral("无");
}

}  // namespace

void WRCachedPlugin::ReadCacheToFragment(ReplyCache& cache, const FragmentPtr& fragment, quint64 cache_id,
                                         int& error_code, Work* work) {
    FragmentFeature& f = *fragment;
    if (!f.base_reply_) {
        f.base_reply_ = FindCachedReply(cache, cache_id, ReplyCache::kBaseReply);
    }
    // Without a work the reply is kept but the flag stays unset, so a later call with one still
    // writes it.
    if (f.base_reply_ && !f.IsBaseDone() && work) {
        WriteBaseResult(*work, f);
        f.SetBaseDone(true);
    }
    if (!f.addition_reply_) {
        f.addition_reply_ = FindCachedReply(cache, cache_id, ReplyCache::kAdditionReply);
    }
    if (f.addition_reply_ && !f.IsAdditionDone() && work) {
        WriteAdditionResult(*work, f);
        f.SetAdditionDone(true);
    }
    if (!f.wave_reply_) {
        f.wave_reply_ = FindCachedWave(cache, cache_id);
    }
    // Does not depend on `work`: with a null one the wave can be delivered while base and addition
    // are still unwritten.
    if (HasAllReplies(f) && !f.IsWaveDone() && delivery_) {
        std::shared_ptr<audio::Fragment> decoded = delivery_->DecodeWave(f);
        if (!decoded || !decoded->samples || decoded->sampleCount <= 0) {
            // A wave that does not decode (left by a task stopped before it
            // decoded it) is dropped: the fragment is requested again instead
            // of failing every pass on it.
            WR_WARN("vynoa::WRCachedPlugin::ReadCacheToFragment",
                    QStringLiteral("Fragment %1 的音频无法解码，重新请求").arg(f.GetHash()));
            f.wave_reply_.reset();
        } else {
            // A local code, copied out only on failure: success here leaves an error already in
            // error_code as it was.
            int wave_error = 0;
            const qint64 id = delivery_->DeliverWave(f, wave_error, std::move(decoded));
            if (wave_error == 0) {
                f.SetWaveDone(true);
                f.SetAudioId(id);
            } else {
                error_code = wave_error;
            }
        }
    }
    WR_LOG("vynoa::WRCachedPlugin::ReadCacheToFragment",
           QStringLiteral("Fragment 缓存查找结果 Base：%1，Addition：%2，Wave：%3，Audio Id：%4；StartTime：%5，EndTime：%6")
               .arg(Present(f.base_reply_ != nullptr), Present(f.addition_reply_ != nullptr),
                    Present(f.wave_reply_ != nullptr))
               .arg(f.GetAudioId())
               .arg(f.GetStartTime())
               .arg(f.GetEndTime()));
}

}  // namespace vynoa
