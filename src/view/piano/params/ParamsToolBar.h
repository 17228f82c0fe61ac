#pragma once
// The toolbar over one parameter panel (form ParamsToolBar.ui): the menus of
// the edited and the previewed curve kind with the button that exchanges
// them, the pen, eraser and fader buttons, and the buttons that add a panel
// and close this one. The add button shows only while fewer than three
// panels are open. UI thread only.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "view/piano/params/ParamsTypes.h"

class QAction;
class QActionGroup;
class QPushButton;

namespace vynoa {

namespace Ui {
class ParamsToolBar;
}

class PianoState;

class ParamsToolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPanels = 3;

    ParamsToolBar(PianoState* state, QWidget* parent = nullptr);
    ~ParamsToolBar() override;

    CurveType EditIndex() const { return edit_index; }
    CurveType PreviewIndex() const { return preview_index; }

signals:
    void SignalToolType(vynoa::ToolType type);
    void SignalEditType(vynoa::CurveType type);
    void SignalPreviewType(vynoa::CurveType type);

public slots:
    // Exchanges the edited and the previewed kind when they differ.
    void OnExchangeBtnClicked();
    // Each checks its own button alone, makes its tool the parameter
    // panels' palette tool (the palette offers no anchor) and announces the
    // tool.
    void OnPenButtonClicked();
    void OnEraseButtonClicked();
    void OnFaderButtonClicked();
    void OnAnchorButtonClicked();
    // The pen, eraser and fader slots by tool; any other value does nothing.
    void OnToolButtonClicked(vynoa::ToolType type);
    // Asks the state to remove the panel this toolbar belongs to.
    void OnCloseButtonClicked();
    void OnAddParamsButtonClicked();

private:
    // Builds the menu of one kind button: one checkable action per kind,
    // triggering `set` with its kind.
    QActionGroup* BuildKindMenu(QPushButton* button, CurveType checked, void (ParamsToolBar::*set)(CurveType));
    void SetEditIndex(CurveType type);
    void SetPreviewIndex(CurveType type);
    void CheckToolButtons(ToolType type);
    void UseTool(ToolType type);

    std::unique_ptr<Ui::ParamsToolBar> ui;
    QPointer<PianoState> state;
    QActionGroup* edit_group = nullptr;
    QActionGroup* preview_group = nullptr;
    CurveType edit_index = kCurvePower;
    CurveType preview_index = kCurveVolume;
};

}  // namespace vynoa
