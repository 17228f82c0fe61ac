/*
 * Takes one fragment through its service calls, decodes the wave when singing, and delivers the
 * result into the shared rendering state. The calls run in a fixed order, and the first failure or
 * stop flag ends the task. The fragment is shared with other threads, so the task copies it under
 * the mutex before it decodes or reports. Errors and replies go out after the mutex is released,
 * since ReportError locks it again.
 */
#include "models/rendering/WRRenderingTask.h"

#include <QScopeGuard>

#include "models/events/WorkRenderingRequestEvent.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/module/ThreadHandOff.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/RenderingLog.h"
#include "models/rendering/plugins/wr_delivery_task_plugin.h"
#include "models/rendering/plugins/wr_request_addition_meta_data_plugin.h"
#include "models/rendering/plugins/wr_request_base_meta_data_plugin.h"
#include "models/rendering/plugins/wr_request_wave_data_plugin.h"
#include "models/rendering/plugins/wr_statistics_plugin.h"

#include "audio/ai/Fragment.h"

namespace vynoa {

WRRenderingTask::WRRenderingTask(int task_type, RenderingState& state, const WRPluginRegistry& plugins,
                                 ModelProvider* hub, FragmentPtr fragment)
    : task_type_(task_type), state_(state), plugins_(plugins), hub_(hub), fragment_(std::move(fragment)) {}

// Both flags are atomics read without the mutex, so the answer can be outdated a moment later; run
// therefore asks again around each longer step.
bool WRRenderingTask::IsTaskStopped() const {
    return state_.interrupted.load() || state_.released.load();
}

// Must be called without state_.mutex held: it locks the mutex to copy the fragment, and
// std::mutex is not recursive. The false result does not depend on hub_, so a task without a hub
// still stops on an error.
bool WRRenderingTask::ReportError(const SynthesisError& error) const {
    if (!error.Failed()) {
        return true;
    }
    WorkRenderingRequestEvent interrupt(WorkRenderingRequestEvent::kInterrupt);
    FragmentFeature copy;
    {
        std::lock_guard<std::mutex> lock(state_.mutex);
        copy = *fragment_;
    }
    interrupt.AddParam(QStringLiteral("target_fragment"), QVariant::fromValue(copy));
    interrupt.AddParam(QStringLiteral("wr_error_code"), error.code);
    if (error.grpc_code != 0) {
        interrupt.AddParam(QStringLiteral("wr_grpc_code"), error.grpc_code);
    }
    interrupt.AddParam(QStringLiteral("sys_error_info"), error.text);
    if (hub_) {
        emit hub_->SnReqRenderingByWorkRendering(interrupt);
    }
    return false;
}

void WRRenderingTask::run() {
    // Made by the scheduler's thread (WorkRenderingScheduler::run); what it
    // touched is handed back to whoever waits for the pool (ReleasePool).
    ThreadHandOff::Take(static_cast<QRunnable*>(this));
    // The guard makes the hand-back happen on each return below, early ones included.
    const auto ended = qScopeGuard([this] { ThreadHandOff::Give(&state_); });
    if (IsTaskStopped()) {
        return;
    }
    SynthesisError error;
    // One step: stop silently on a flag, report a failure; true to go on.
    auto step = [&](auto* plugin, const char* stub_key) {
        if (IsTaskStopped() || !plugin) {
            return false;
        }
        plugin->Request(state_, state_.GetStub(stub_key), fragment_, error);
        // Asked again after the call, so an error that arrives once the task has been stopped is
        // not reported as a new failure.
        if (IsTaskStopped()) {
            return false;
        }
        return ReportError(error);
    };
    // The short-circuit keeps the order: the addition call is made only if the base call
    // succeeded. A missing plugin ends the task without a report.
    if (!step(FindPluginAs<WRRequestBaseMetaDataPlugin>(plugins_), kBaseMetaDataStubKey) ||
        !step(FindPluginAs<WRRequestAdditionMetaDataPlugin>(plugins_), kAdditionMetaDataStubKey)) {
        return;
    }
    if (IsSinging() && !step(FindPluginAs<WRRequestWaveDataPlugin>(plugins_), kWaveDataStubKey)) {
        return;
    }
    auto* delivery = FindPluginAs<WRDeliveryTaskPlugin>(plugins_);
    if (IsTaskStopped() || !delivery) {
        return;
    }
    // The wave is decoded before the mutex is taken: under it only the checks
    // and the engine call.
    std::shared_ptr<audio::Fragment> decoded;
    if (IsSinging()) {
        FragmentFeature snapshot;
        {
            std::lock_guard<std::mutex> lock(state_.mutex);
            snapshot = *fragment_;
        }
        // A fragment whose wave is already done is not decoded again; decoded then stays null and
        // is passed to Deliver like that.
        if (!snapshot.IsWaveDone()) {
            decoded = delivery->DecodeWave(snapshot);
            if (!decoded || !decoded->samples || decoded->sampleCount <= 0) {
                // A wave that does not decode is dropped, so the next pass asks
                // the service again instead of failing on it for good.
                {
                    std::lock_guard<std::mutex> lock(state_.mutex);
                    // The reply is dropped only if it is still the one that was decoded. Another
                    // thread may have put in a new one since the snapshot, and that one must
                    // survive.
                    if (fragment_->wave_reply_ == snapshot.wave_reply_) {
                        fragment_->wave_reply_.reset();
                    }
                }
                error.code = WRDeliveryTaskPlugin::kEngineRefusedError;
                if (!IsTaskStopped()) {
                    ReportError(error);
                }
                return;
            }
        }
    }
    bool all_done = false;
    PatternID pattern;
    quint64 hash = 0;
    qint64 audio_id = -1;
    {
        // Delivery and the check for remaining work share one lock, so no other task's delivery
        // falls between them. The ids are copied here for use after unlocking.
        std::lock_guard<std::mutex> lock(state_.mutex);
        delivery->Deliver(task_type_, state_.pattern_groups, state_.running_sets[task_type_], state_.reply_cache,
                          fragment_, error.code, decoded);
        all_done = state_.waiting_lists.value(task_type_).isEmpty() &&
                   state_.running_sets.value(task_type_).isEmpty();
        pattern = fragment_->GetPatternID();
        hash = fragment_->GetHash();
        audio_id = fragment_->GetAudioId();
    }
    if (!IsSinging()) {
        WR_LOG("vynoa::WRParameterTask::run", QStringLiteral("7.4 Fragment %1 参数交付完成，Audio Id：%2")
                                                   .arg(hash)
                                                   .arg(audio_id));
    }
    // Deliver's error is handled here and not inside the block above, where ReportError would lock
    // the same mutex a second time.
    if (IsTaskStopped() || !ReportError(error)) {
        return;
    }
    // Wakes the threads waiting on the condition now that the lists and sets may have changed.
    state_.condition.notify_all();
    if (!hub_) {
        return;
    }
    WorkRenderingResponseEvent done(IsSinging() ? WorkRenderingResponseEvent::kSingingFragmentDone
                                                : WorkRenderingResponseEvent::kParameterFragmentDone);
    done.SetPatternKey(pattern);
    done.SetUserData(hash);
    emit hub_->SnRepRenderingByWorkRendering(done);
    // The last fragment posts two replies, first its own and then the one for the whole task type.
    if (all_done) {
        WorkRenderingResponseEvent all(IsSinging() ? WorkRenderingResponseEvent::kAllSingingDone
                                                   : WorkRenderingResponseEvent::kAllParameterDone);
        all.SetPatternKey(pattern);
        emit hub_->SnRepRenderingByWorkRendering(all);
        if (IsSinging()) {
            WR_LOG("vynoa::WRSingingTask::run", QStringLiteral("8.5 合成类型任务全部完成..."));
        } else {
            WR_LOG("vynoa::WRParameterTask::run", QStringLiteral("7.5 参数类型任务全部完成..."));
        }
    } else if (IsSinging()) {
        if (auto* statistics = FindPluginAs<WRStatisticsPlugin>(plugins_)) {
            statistics->Report(true, QString());
        }
    }
}

}  // namespace vynoa
