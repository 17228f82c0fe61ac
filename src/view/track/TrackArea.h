#pragma once
// The track view: the central widget of the editor window. Tracks are rows,
// their patterns items on the timeline (TrackWidget over TrackScene); the
// editing state TrackState does the work. The header column
// (TrackSingerWidget) stands at the left of the view. The editor window
// calls InitView and then InitConnect once, before showing it. UI thread
// only.

#include <QWidget>

#include <memory>

#include "view/track/TrackContract.h"

namespace vynoa {

namespace Ui {
class TrackArea;
}

class TrackPresenter;
class TrackSingerWidget;
class TrackState;
class TrackWidget;

class TrackArea : public QWidget, public TrackContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface vynoa::TrackContract::ViewInterface)
public:
    explicit TrackArea(QWidget* parent = nullptr);
    ~TrackArea() override;

    void InitView() override;
    void InitConnect() override {}

    TrackState* GetState() const { return state; }
    TrackWidget* GetTrackWidget() const { return track_widget; }
    TrackSingerWidget* GetSingerWidget() const { return singer_widget; }

public slots:
    void SyncAllTrackToScene() override;
    bool AddNewSingTrack(QString singer) override;
    bool AddNewAudioTrack() override;
    void SelectPatternItem(std::shared_ptr<vynoa::SingPattern> pattern) override;
    void SoloChanged(std::shared_ptr<vynoa::Track> track) override;

private:
    std::unique_ptr<Ui::TrackArea> ui;
    TrackPresenter* presenter;
    TrackState* state = nullptr;
    TrackWidget* track_widget = nullptr;
    TrackSingerWidget* singer_widget = nullptr;
};

}  // namespace vynoa
