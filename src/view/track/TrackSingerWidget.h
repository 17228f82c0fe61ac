#pragma once
// The header column at the left of the track view, always 358 pixels wide:
// a 30-pixel bar level with the ruler (the new-track button and the
// lane-band button), then the header list TrackSingerList. The band button
// keeps its state in the settings, so the next start opens the band as it
// was left. Made by TrackArea::InitView after the track view. UI thread
// only.

#include <QWidget>

#include <memory>

namespace vynoa {

namespace Ui {
class TrackSingerWidget;
}

class TrackSingerList;
class TrackState;

class TrackSingerWidget : public QWidget {
    Q_OBJECT
public:
    TrackSingerWidget(TrackState* state, QWidget* parent = nullptr);
    ~TrackSingerWidget() override;

    TrackSingerList* List() const { return list; }

signals:
    // After each change of the lane-band button.
    void OpenControlArea(bool open);

private slots:
    // Connected by object name while the form is built.
    void on_add_singer__clicked();
    void on_control_area_btn_clicked(bool checked);

private:
    std::unique_ptr<Ui::TrackSingerWidget> ui;
    TrackState* state;
    TrackSingerList* list = nullptr;
};

}  // namespace vynoa
