#include "view/support/RenderingPass.h"

#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/provider/ModelProvider.h"

namespace vynoa::test {

void StartRenderingPass() {
    AudioControl::GetInstance()->RequestParameterPass();
}

void EndRenderingPass() {
    AudioControl::GetInstance();  // listening before the reply is sent
    emit ModelProvider::GetInstance()->SnRepRenderingByWorkRendering(
        WorkRenderingResponseEvent(WorkRenderingResponseEvent::kPassEnded));
}

}  // namespace vynoa::test
