/*
 * Moves the editing gate for a test and waits for it to settle, through the audio control and the
 * replies on the provider hub.
 */
#include "view/support/RenderingPass.h"

#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/provider/ModelProvider.h"

#include <QTest>

namespace vynoa::test {

void StartRenderingPass() {
    AudioControl::GetInstance()->RequestParameterPass();
}

void EndRenderingPass() {
    AudioControl::GetInstance();  // listening before the reply is sent
    emit ModelProvider::GetInstance()->SnRepRenderingByWorkRendering(
        WorkRenderingResponseEvent(WorkRenderingResponseEvent::kPassEnded));
}

OpenedWorkSettles::OpenedWorkSettles() {
    QObject::connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, &receiver_,
                     [this](const WorkRenderingResponseEvent& reply) {
                         // Once set it stays set, whatever replies follow.
                         released_ = released_ || reply.GetType() == WorkRenderingResponseEvent::kReleased;
                     });
}

bool OpenedWorkSettles::Wait(int timeout_ms) {
    // The release is awaited first, as the gate may still be open from before it. Each wait has
    // its own limit, so both may take twice timeout_ms.
    return QTest::qWaitFor([this] { return released_; }, timeout_ms) &&
           QTest::qWaitFor([] { return AudioControl::GetInstance()->IsPassFinished(); }, timeout_ms);
}

}  // namespace vynoa::test
