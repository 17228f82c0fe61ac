/*
 * Connects signals of the works centre and the track hub to the view interface and holds no track
 * data itself. InitSn makes all the connections, with the presenter as context, so they end when
 * it is destroyed.
 */
#include "view/track/TrackPresenter.h"

#include <QDebug>

#include "models/audio/AudioControl.h"
#include "models/log/AppLogLine.h"
#include "models/module/TrackModuleService.h"
#include "models/works/UserWorkCenter.h"
#include "view/track/TrackArea.h"
#include "works/bean/Work.h"

namespace vynoa {

TrackPresenter::TrackPresenter(TrackContract::ViewInterface* view, TrackArea* area)
    : TrackContract::PresenterInterface(area), view(view) {}

// Meant to run once: the lambdas are not deduplicated, so a second call would make one menu click
// add two tracks.
void TrackPresenter::InitSn() {
    // The works centre announces from its pool thread: with the presenter as
    // context the functor runs on the UI thread.
    connect(UserWorkCenter::GetInstance(), &UserWorkCenter::SnOpenWorkSuccessByWorkCenter, this,
            [this](int, std::shared_ptr<Work>, bool) {
                qDebug().noquote() << APP_LOG_LINE("LOG_CAT_CREATE", QStringLiteral("open works success sync tracks"));
                // The tracks reach the scene first, so listeners of StateChanged find it already
                // in step with the opened work.
                view->SyncAllTrackToScene();
                emit AudioControl::GetInstance()->StateChanged();
            });
    auto* hub = TrackModuleService::GetInstance();
    // The signal is overloaded, so qOverload picks the form that carries a singer.
    connect(hub, qOverload<QString>(&TrackModuleService::SnCreateNewSingerTrackByMenu), this,
            [this](const QString& singer) {
                qDebug().noquote() << APP_LOG_LINE("LOG_CAT_CREATE",
                                                   QStringLiteral("create new singer track by click menu"));
                view->AddNewSingTrack(singer);
            });
    // The form without a singer ends in the same view call, with an empty name.
    connect(hub, qOverload<>(&TrackModuleService::SnCreateNewSingerTrackByMenu), this, [this] {
        qDebug().noquote() << APP_LOG_LINE("LOG_CAT_CREATE", QStringLiteral("create new singer track by click menu"));
        view->AddNewSingTrack(QString());
    });
    connect(hub, &TrackModuleService::SnCreateNewAudioTrackByMenu, this, [this] {
        qDebug().noquote() << APP_LOG_LINE("LOG_CAT_CREATE", QStringLiteral("create new audio track by click menu"));
        view->AddNewAudioTrack();
    });
    connect(hub, &TrackModuleService::SnSwitchPatternSelectedByPianoUndoCmd, this,
            [this](std::shared_ptr<SingPattern> pattern) { view->SelectPatternItem(std::move(pattern)); });
    connect(hub, &TrackModuleService::SnPianoSoloChanged, this,
            [this](std::shared_ptr<Track> track) { view->SoloChanged(std::move(track)); });
}

}  // namespace vynoa
