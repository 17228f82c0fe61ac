#include "view/create/EditorExitSequence.h"

#include <QDebug>
#include <QTimer>
#include <QWidget>

#include "models/account/AccountTokenStore.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/audio/AudioImporter.h"
#include "models/diagnostics/SentryCenter.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/log/AppLogLine.h"
#include "models/module/AppLifecycle.h"
#include "models/module/ExitDeadline.h"
#include "models/module/QuitSequence.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "view/common/VnToast.h"

namespace vynoa {

EditorExitSequence::EditorExitSequence(QWidget* window) : QObject(window), window_(window) {
    steps.post_event = [](const SentryEvent& event) { SentryCenter::GetInstance()->PostEvent(event); };
    steps.stop_audio_imports = [](int wait_ms) { return AudioImporter::GetInstance()->CancelAndWait(wait_ms); };
    steps.finish_token_calls = &AccountTokenStore::FinishForExit;
    steps.release_providers = [] { emit ModelProvider::GetInstance()->SnRelease(); };
    steps.release_audio_engine = [] { AudioBridge::GetInstance()->ReleaseAudioEngine(); };
}

SentryEvent EditorExitSequence::ExitUsageEvent(const QDateTime& start, const QDateTime& now) {
    SentryEvent event(SentryEvent::KIND_USAGE_EVENT, SentryEvent::TRACK_EXIT);
    event.AddExtra(QStringLiteral("using_time"), static_cast<qint64>(start.secsTo(now)));
    return event;
}

bool EditorExitSequence::Start() {
    if (started_) {
        return false;
    }
    started_ = true;
    AppLifecycle::Get()->ExitStarted();
    if (steps.save_geometry) {
        steps.save_geometry();
    }
    // Only a real run has a start to count from; a window tested on its own
    // reports nothing.
    if (AppLifecycle::IsInstalled() && steps.post_event) {
        steps.post_event(ExitUsageEvent(AppLifecycle::Get()->GetStartTime(), QDateTime::currentDateTime()));
    }
    emit UndoModuleService::GetInstance()->ClearUndoStack();
    emit AudioControl::GetInstance()->ForcePause();

    ModelProvider* hub = ModelProvider::GetInstance();
    // Connected before the request goes out, so no answer can slip past.
    reply_connection_ = connect(hub, &ModelProvider::SnRepRenderingByWorkRendering, this,
                                [this](const WorkRenderingResponseEvent& reply) { OnRenderingReply(reply); });
    wait_timer_ = new QTimer(this);
    wait_timer_->setSingleShot(true);
    wait_timer_->setTimerType(Qt::PreciseTimer);
    connect(wait_timer_, &QTimer::timeout, this, [this] {
        qWarning().noquote() << APP_LOG_LINE("LOG_CAT_CREATE",
                                             QStringLiteral("rendering did not release within %1 ms; exiting anyway")
                                                 .arg(release_wait_ms_));
        Finish(false);
    });
    wait_timer_->start(release_wait_ms_);
    ExitDeadline::Step(QStringLiteral("the rendering provider's answer to the release"));
    emit hub->SnReqRenderingByWorkRendering(WorkRenderingRequestEvent(WorkRenderingRequestEvent::kRelease));
    return true;
}

void EditorExitSequence::OnRenderingReply(const WorkRenderingResponseEvent& reply) {
    if (reply.GetType() == WorkRenderingResponseEvent::kReleased) {
        Finish(true);
    }
}

void EditorExitSequence::Finish(bool released) {
    if (finished_) {
        return;
    }
    finished_ = true;
    disconnect(reply_connection_);
    wait_timer_->stop();
    emit SnFinishing(released);
    // Deleted by the event loop's last turn, after the end below.
    window_->deleteLater();
    QuitSequence::Steps end;
    end.stop_audio_imports = steps.stop_audio_imports;
    end.finish_token_calls = steps.finish_token_calls;
    if (steps.post_event) {
        end.close_report_queue = [post = steps.post_event] { post(SentryEvent(SentryEvent::KIND_CLOSE)); };
    }
    end.close_toast = [] { VnToast::GetInstance()->CloseToast(); };
    end.release_providers = steps.release_providers;
    end.release_audio_engine = steps.release_audio_engine;
    QuitSequence::Run(end);
}

}  // namespace vynoa
