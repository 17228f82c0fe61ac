#include "view/create/TopBarPresenter.h"

#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/provider/ModelProvider.h"
#include "models/works/WorkServices.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

namespace {

// The singing pattern a reply names, when the open work still holds it.
std::shared_ptr<SingPattern> RepliedPattern(const Work& work, const WorkRenderingResponseEvent& event) {
    return std::dynamic_pointer_cast<SingPattern>(work.GetPattern(event.GetPatternKey()));
}

}  // namespace

TopBarPresenter::TopBarPresenter(TopBarContract::ViewInterface* view) : view(view) {}

void TopBarPresenter::InitSn() {
    AudioControl* control = AudioControl::GetInstance();
    connect(control, &AudioControl::PosChanged, this, [this] {
        view->RefreshTime();
        view->CheckCanPlay();
    });
    const auto refresh_state = [this] {
        view->RefreshPlayState();
        view->RefreshTime();
    };
    connect(control, &AudioControl::StateChanged, this, refresh_state);
    connect(control, &AudioControl::PlayStateChanged, this, refresh_state);
    connect(ModelProvider::GetInstance(), &ModelProvider::SnRepRenderingByWorkRendering, this,
            [this](const WorkRenderingResponseEvent& event) { HandleRenderingReply(event); });
    connect(control, &AudioControl::ForcePause, this, [this] { view->ForcePausePlay(); });
}

void TopBarPresenter::HandleRenderingReply(const WorkRenderingResponseEvent& event) {
    switch (event.GetType()) {
        case WorkRenderingResponseEvent::kPassEnded:
            view->CheckStartPlay();
            break;
        case WorkRenderingResponseEvent::kSingingFragmentDone:
            if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
                if (const auto pattern = RepliedPattern(*work, event)) {
                    work->ApplyConsonantLens(pattern);
                    pattern->MarkFragmentFlag(event.GetUserData());
                }
            }
            view->CheckCanPlay();
            break;
        case WorkRenderingResponseEvent::kParameterFragmentDone:
            if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
                if (const auto pattern = RepliedPattern(*work, event)) {
                    work->ApplyConsonantLens(pattern);
                }
            }
            break;
        case WorkRenderingResponseEvent::kFailed:
            view->ForcePausePlay();
            view->ShowToast(event.GetUserText(), 3);
            break;
        default:
            // Pass started, interrupted, released, all done and the service's
            // failure notices change nothing here.
            break;
    }
}

}  // namespace vynoa
