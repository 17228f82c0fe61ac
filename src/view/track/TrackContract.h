#pragma once
// What the track view and its presenter know of each other.

#include <QString>
#include <QtPlugin>

#include <memory>

#include "models/module/BasePresenterInterface.h"
#include "view/common/BaseViewInterface.h"

namespace vynoa {
class SingPattern;
class Track;
}  // namespace vynoa

namespace vynoa::TrackContract {

class ViewInterface : public BaseViewInterface {
public:
    ~ViewInterface() override = default;

    // A work was opened: rebuild every pattern item, zoom 1, tick 0.
    virtual void SyncAllTrackToScene() = 0;
    // A new track from a menu; false when the track limit refused it.
    virtual bool AddNewSingTrack(QString singer) = 0;
    virtual bool AddNewAudioTrack() = 0;
    // Selects that pattern's item alone without opening it in the piano
    // roll again (the piano roll already shows it).
    virtual void SelectPatternItem(std::shared_ptr<SingPattern> pattern) = 0;
    // The piano roll changed the track's solo flag.
    virtual void SoloChanged(std::shared_ptr<Track> track) = 0;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    explicit PresenterInterface(QObject* parent = nullptr) : BasePresenterInterface(parent) {}
};

}  // namespace vynoa::TrackContract

Q_DECLARE_INTERFACE(vynoa::TrackContract::ViewInterface, "TrackContract::ViewInterface")
