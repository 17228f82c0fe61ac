#pragma once
// The top toolbar's presenter. It relays the transport's position and state
// changes to the read-outs, keeps the open work's rendering marks in step
// with the rendering replies (a rendered singing fragment is marked done and
// its consonant lengths copied into the notes) and asks the view to start,
// hold or pause the engine, or to report a failed rendering. UI thread only:
// the transport emits from the UI thread, the replies arrive queued.

#include "view/create/TopBarContract.h"

namespace vynoa {

class WorkRenderingResponseEvent;

class TopBarPresenter : public TopBarContract::PresenterInterface {
    Q_OBJECT
public:
    explicit TopBarPresenter(TopBarContract::ViewInterface* view);

    void InitSn() override;

    // One rendering reply: 1 -> CheckStartPlay; 4 -> the fragment marked
    // done (when its pattern still exists), then CheckCanPlay; 5 -> the
    // consonant lengths; 8 -> ForcePausePlay and the error toast; others
    // are ignored.
    void HandleRenderingReply(const WorkRenderingResponseEvent& event);

private:
    TopBarContract::ViewInterface* view;
};

}  // namespace vynoa
