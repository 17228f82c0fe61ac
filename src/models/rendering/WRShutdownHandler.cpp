/*
 * Handles an interrupt request, whether the user stopped the rendering or a step failed. The
 * reason first goes to the statistics, then HandleFailEvent logs it, maps it to a text for the
 * user and sends side notices such as the token refresh. After that the rendering state is stopped
 * under the mutex, and one closing reply is posted if the state was not already interrupted.
 * WRRenderingTask::ReportError and WRPassHandler::EndRefused are two senders of such requests, and
 * the parameter keys here must match theirs.
 */
#include "models/rendering/WRShutdownHandler.h"

#include <QDebug>

#include <optional>

#include "models/events/WorkRenderingResponseEvent.h"
#include "models/kavu/SecretMask.h"
#include "models/provider/ModelProvider.h"
#include "models/rendering/RenderingLog.h"
#include "models/rendering/RenderingState.h"
#include "models/rendering/plugins/wr_shutdown_plugin.h"
#include "models/rendering/plugins/wr_statistics_plugin.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {
namespace {

const QString kErrorCode = QStringLiteral("wr_error_code");
const QString kGrpcCode = QStringLiteral("wr_grpc_code");
const QString kTargetFragment = QStringLiteral("target_fragment");

constexpr int kUserInterrupt = 1;
constexpr int kTokenExpired = 101;
constexpr int kSingerSuspended = 104;

// Gives nullopt when the parameter is absent or holds another type, as with requests that concern
// no single fragment.
std::optional<FragmentFeature> TargetFragment(const QVariantMap& params) {
    const QVariant value = params.value(kTargetFragment);
    if (!value.isValid() || !value.canConvert<FragmentFeature>()) {
        return std::nullopt;
    }
    return value.value<FragmentFeature>();
}

// Six significant digits, not six decimals: 12.3456789 becomes "12.3457" and 100 becomes "100".
QString Seconds(double seconds) {
    return QString::number(seconds, 'g', 6);
}

// The fragment part of a failure line; a failure without a fragment (a wave
// from the reply cache the engine refused) says so.
QString FragmentText(const std::optional<FragmentFeature>& fragment) {
    if (!fragment) {
        return QStringLiteral("；Fragment Id：无（缓存分片）");
    }
    return QStringLiteral("；Fragment Id：%1，start time：%2，end time：%3")
        .arg(fragment->GetHash())
        .arg(Seconds(fragment->GetStartTime()), Seconds(fragment->GetEndTime()));
}

}  // namespace

WRShutdownHandler::WRShutdownHandler(ModelProvider* hub, RenderingServices services)
    : hub_(hub), services_(std::move(services)) {
    InitTexts();
}

// Codes 1 and 101 have no user text because HandleFailEvent returns before it looks one up. The
// 104 entries end in a colon, since the singer's name is appended to them.
void WRShutdownHandler::InitTexts() {
    const QString retry_request = QStringLiteral("创建请求失败，请重试");
    const QString bad_params = QStringLiteral("请求参数错误，请稍后重试~");
    user_texts_ = {
        {11, QStringLiteral("设置Audio音频失败，请重试")},
        {21, retry_request},
        {23, retry_request},
        {25, retry_request},
        {102, bad_params},
        {103, bad_params},
        {104, QStringLiteral("您如下歌手已暂停使用，请更换歌手后重试：")},
        {105, QStringLiteral("很抱歉，您的账户已被限制")},
        {106, QStringLiteral("注意：\n检测到您多次输入敏感词汇，请重新检查您的歌词输入")},
        {109, QStringLiteral("合成失败，请重新尝试~")},
    };
    statistics_texts_ = {
        {1, QStringLiteral("主动打断：用户主动打断合成")},
        {11, QStringLiteral("被动打断：Audio SDK设置分片返回错误")},
        {21, QStringLiteral("创建BaseMeta请求失败")},
        {23, QStringLiteral("创建AdditionData请求失败")},
        {25, QStringLiteral("创建WaveData请求失败")},
        {101, QStringLiteral("用户Token过期，grpc code：UNAUTHENTICATED")},
        {102, QStringLiteral("用户请求参数错误，grpc code：INVALID_ARGUMENT")},
        {103, QStringLiteral("用户请求参数错误，grpc code：OUT_OF_RANGE")},
        {104, QStringLiteral("用户如下歌手已暂停使用：")},
        {105, QStringLiteral("用户账户被限制：grpc code：PERMISSION_DENIED")},
        {106, QStringLiteral("用户输入了敏感词：grpc code：FAILED_PRECONDITION")},
        {109, QStringLiteral("其他合成错误：grpc code：")},
    };
}

// Translates the standard gRPC status numbers into the codes of the two text tables. Status 7
// (PERMISSION_DENIED) becomes 105, for example, and a status without a case, such as 14
// (UNAVAILABLE), becomes 109.
int WRShutdownHandler::MapGrpcStatus(int status) {
    switch (status) {
    case 3:
        return 102;
    case 5:
        return 104;
    case 7:
        return 105;
    case 9:
        return 106;
    case 11:
        return 103;
    case 16:
        return 101;
    default:
        return 109;
    }
}

bool WRShutdownHandler::IsRepeatCounted(int code) {
    return code == 104 || code == 105 || code == 106;
}

// Goes from the fragment's track id to the track in the current work and from there to its singer.
// The result is empty when a link is missing, for instance because the track was removed in the
// meantime, and the text then ends at its colon.
QString WRShutdownHandler::SuspendedSingerName(const FragmentFeature* fragment) const {
    if (!fragment) {
        return QString();
    }
    const std::shared_ptr<Work> work = services_.CurrentWork();
    if (!work) {
        return QString();
    }
    const auto sing = std::dynamic_pointer_cast<SingTrack>(work->GetTrackById(fragment->GetPatternID().track_id));
    if (!sing || sing->GetAiSingerId().isEmpty()) {
        return QString();
    }
    return services_.SingerName(QString(sing->GetAiSingerId()));
}

void WRShutdownHandler::ReportFailStatistics(const WRPluginRegistry& plugins, const QVariantMap& params) const {
    auto* statistics = FindPluginAs<WRStatisticsPlugin>(plugins);
    if (!statistics) {
        return;
    }
    statistics->Start();
    QString reason;
    // The gRPC status is tested first because a failed task can send both codes, and the status
    // decides the reason whenever it is present.
    if (params.contains(kGrpcCode)) {
        const int code = MapGrpcStatus(params.value(kGrpcCode).toInt());
        reason = StatisticsText(code);
        if (code == kSingerSuspended) {
            const std::optional<FragmentFeature> fragment = TargetFragment(params);
            reason += SuspendedSingerName(fragment ? &*fragment : nullptr);
        }
    } else if (params.contains(kErrorCode)) {
        reason = StatisticsText(params.value(kErrorCode).toInt());
    } else {
        reason = QStringLiteral("未找到具体的合成失败原因");
    }
    statistics->Report(false, reason);
}

// Returns the text for the user. It is empty for a missing reason, a user interrupt and an expired
// token, which asks for a token refresh instead.
QString WRShutdownHandler::HandleFailEvent(const QString& trace_id, const QVariantMap& params) {
    const char* method = "vynoa::WRShutdownHandler::HandleFailEvent";
    // The parameters hold the service's error text.
    WR_LOG(method, QStringLiteral("9.0 失败打印 RequestId：%1，Error Param：%2")
                       .arg(trace_id, Kavu::SecretMask::apply(QDebug::toString(params))));
    if (params.isEmpty() || !params.contains(kErrorCode)) {
        WR_LOG(method, QStringLiteral("9.0 任务失败：无具体原因"));
        return QString();
    }
    int code = params.value(kErrorCode).toInt();
    if (code == kUserInterrupt) {
        WR_LOG(method, QStringLiteral("9.1 任务失败：用户主动打断任务"));
        return QString();
    }
    const std::optional<FragmentFeature> fragment = TargetFragment(params);
    QString text;
    if (params.contains(kGrpcCode)) {
        const int status = params.value(kGrpcCode).toInt();
        code = MapGrpcStatus(status);
        if (code == kTokenExpired) {
            if (hub_) {
                emit hub_->SnReqRefreshUserInfoWithOpenMusicTokenByNet(true, false);
            }
            return QString();
        }
        text = UserText(code);
        if (code == kSingerSuspended) {
            text += SuspendedSingerName(fragment ? &*fragment : nullptr);
        }
        if (IsRepeatCounted(code)) {
            // Counts per raw gRPC status. If the threshold were 3, the first two failures would
            // send a notice with code 0, and the third would send code 1 and set the counter back
            // to 0.
            int count = repeat_counters_.value(status) + 1;
            const bool repeated = count >= kRepeatThreshold;
            if (repeated) {
                count = 0;
            }
            repeat_counters_.insert(status, count);
            if (hub_) {
                WorkRenderingResponseEvent notice(WorkRenderingResponseEvent::kFailureNotice);
                notice.SetUserText(text);
                notice.SetCode(repeated ? 1 : 0);
                emit hub_->SnRepRenderingByWorkRendering(notice);
            }
        }
        WR_LOG(method, QStringLiteral("9.2 任务失败：Grpc Code： %1，合成错误码：%2，错误信息：%3")
                               .arg(status)
                               .arg(code)
                               .arg(text) +
                           FragmentText(fragment));
    } else {
        text = UserText(code);
        WR_LOG(method, QStringLiteral("9.3 任务失败：非Grpc错误 ") + text + FragmentText(fragment));
    }
    return text;
}

// Statistics, log and repeat counter run before the interrupted check. When several tasks fail
// together, each failure is recorded, but those that find the flag already set post no closing
// reply.
void WRShutdownHandler::handle(const WRPluginRegistry& plugins, const QVariantMap& params, RenderingState& state) {
    ReportFailStatistics(plugins, params);
    const QString text = HandleFailEvent(state.GetTraceId(), params);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Checked under the mutex together with the shutdown, so two requests cannot both pass and
        // stop the same state twice.
        if (state.interrupted.load()) {
            return;
        }
        if (auto* shutdown = FindPluginAs<WRShutdownPlugin>(plugins)) {
            shutdown->Shutdown(state.waiting_lists, state.running_sets, state.interrupted);
        } else {
            // Without the plugin the lists stay as they are, but running tasks still end at their
            // next check of the flag.
            state.interrupted.store(true);
        }
    }
    if (!hub_) {
        return;
    }
    // A user interrupt gets its own reply and no text. An expired token goes on to the failed
    // reply below with an empty text.
    if (params.contains(kErrorCode) && params.value(kErrorCode).toInt() == kUserInterrupt) {
        emit hub_->SnRepRenderingByWorkRendering(WorkRenderingResponseEvent(WorkRenderingResponseEvent::kInterrupted));
        return;
    }
    WorkRenderingResponseEvent failed(WorkRenderingResponseEvent::kFailed);
    failed.SetUserText(text);
    emit hub_->SnRepRenderingByWorkRendering(failed);
}

}  // namespace vynoa
