#pragma once
// The piano roll's dock content: the editing state, the piano view, the
// stack of parameter panels and the piano toolbar. The
// track view, the undo commands and the works centre steer it through the
// piano hub (PianoModuleService), whose signals the presenter relays to the
// slots here.
//
// The editor window makes one, calls InitView and then InitConnect, docks
// it and shows GetPianoToolBar as the dock's title bar (null before
// InitView). UI thread only.

#include <QWidget>

#include <memory>

#include "view/piano/PianoContract.h"

namespace vynoa {

namespace Ui {
class PianoArea;
}

class ParamsArea;
class PianoPresenter;
class PianoState;
class PianoToolBar;
class PianoWidget;

class PianoArea : public QWidget, public PianoContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface vynoa::PianoContract::ViewInterface)
public:
    // Builds the form and the presenter, whose hub connections are made here.
    explicit PianoArea(QWidget* parent = nullptr);
    ~PianoArea() override;

    void InitView() override;
    void InitConnect() override;

    void SetScrollBarBottomMargin(int margin) override;
    void SwitchPattern(std::shared_ptr<SingTrack> track, std::shared_ptr<SingPattern> pattern) override;
    void UpdatePattern(std::shared_ptr<SingPattern> pattern) override;
    void ExpandWorksDurationWhenNeed() override;
    void JumpPatternViewPort(int pos, double pitch) override;
    void TrackSoloChanged(std::shared_ptr<Track> track) override;

    QWidget* GetPianoToolBar() const;
    PianoToolBar* GetToolBar() const { return tool_bar; }
    PianoState* GetState() const { return state; }
    PianoWidget* GetPianoWidget() const { return piano_widget; }
    ParamsArea* GetParamsArea() const { return params_area; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<Ui::PianoArea> ui;
    // Overlays the bottom of the area, outside the layout; hidden until the
    // state opens it.
    ParamsArea* params_area = nullptr;
    PianoState* state = nullptr;
    PianoPresenter* presenter = nullptr;
    PianoWidget* piano_widget = nullptr;
    // Shown by the editor window as the dock's title bar.
    PianoToolBar* tool_bar = nullptr;
};

}  // namespace vynoa
