/*
 * Ends the program in two halves joined by the event loop. Start runs the local steps in a fixed
 * order, sends the release request and returns; a reply or the timeout later calls Finish,
 * whichever comes first. Two flags keep this single: started_ guards the way in, finished_ the way
 * out.
 */
#include "view/create/EditorExitSequence.h"

#include <QDebug>
#include <QTimer>
#include <QWidget>

#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingRequestEvent.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/log/AppLogLine.h"
#include "models/module/AppLifecycle.h"
#include "models/module/ExitDeadline.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"

namespace vynoa {

EditorExitSequence::EditorExitSequence(QWidget* window) : QObject(window), window_(window) {}

bool EditorExitSequence::Start() {
    if (started_) {
        return false;
    }
    // Set before the steps and signals below, so a nested call from one of them gets false.
    started_ = true;
    AppLifecycle::Get()->ExitStarted();
    if (steps.save_geometry) {
        steps.save_geometry();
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
    // Running before the request is emitted, because a reply delivered directly inside that emit
    // reaches Finish, which stops this timer.
    wait_timer_->start(release_wait_ms_);
    ExitDeadline::Step(QStringLiteral("the rendering provider's answer to the release"));
    emit hub->SnReqRenderingByWorkRendering(WorkRenderingRequestEvent(WorkRenderingRequestEvent::kRelease));
    return true;
}

void EditorExitSequence::OnRenderingReply(const WorkRenderingResponseEvent& reply) {
    // Replies of other types change nothing: the connection stays and the timer keeps counting.
    if (reply.GetType() == WorkRenderingResponseEvent::kReleased) {
        Finish(true);
    }
}

void EditorExitSequence::Finish(bool released) {
    if (finished_) {
        return;
    }
    // Set before SnFinishing goes out, so a slot that leads back here returns at once.
    finished_ = true;
    disconnect(reply_connection_);
    wait_timer_->stop();
    emit SnFinishing(released);
    // Deleted by the event loop's last turn, after the end below.
    window_->deleteLater();
    AppLifecycle::Get()->ExitApplication();
}

}  // namespace vynoa
