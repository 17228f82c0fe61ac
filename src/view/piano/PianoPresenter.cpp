/*
 * Relays signals of the shared piano hub to a view: InitSn makes the connections, and from then on
 * each lambda turns one signal into one call on the stored view pointer. Nothing arrives before
 * InitSn has run.
 */
#include "view/piano/PianoPresenter.h"

#include "models/module/PianoModuleService.h"

namespace vynoa {

// The view is kept as a plain pointer and used unchecked, so it must outlive the presenter.
PianoPresenter::PianoPresenter(PianoContract::ViewInterface* view, QObject* parent)
    : PianoContract::PresenterInterface(parent), view(view) {}

// Run it once: a second run would connect again and deliver each signal twice. With this as the
// context, the connections end with the presenter.
void PianoPresenter::InitSn() {
    PianoModuleService* hub = PianoModuleService::GetInstance();
    connect(hub, &PianoModuleService::SetScrollBarBottomMargin, this,
            [this](int margin) { view->SetScrollBarBottomMargin(margin); });
    connect(hub, &PianoModuleService::SwitchPattern, this,
            [this](std::shared_ptr<SingTrack> track, std::shared_ptr<SingPattern> pattern) {
                view->SwitchPattern(std::move(track), std::move(pattern));
            });
    connect(hub, &PianoModuleService::UpdatePattern, this,
            [this](std::shared_ptr<SingPattern> pattern) { view->UpdatePattern(std::move(pattern)); });
    connect(hub, &PianoModuleService::ExpandWorksDurationWhenNeed, this,
            [this] { view->ExpandWorksDurationWhenNeed(); });
    connect(hub, &PianoModuleService::JumpPatternViewPort, this,
            [this](int pos, double pitch) { view->JumpPatternViewPort(pos, pitch); });
    connect(hub, &PianoModuleService::TrackSoloChanged, this,
            [this](std::shared_ptr<Track> track) { view->TrackSoloChanged(std::move(track)); });
}

}  // namespace vynoa
