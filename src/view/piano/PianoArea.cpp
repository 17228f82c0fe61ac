/*
 * Assembles the piano roll's widgets around one shared PianoState and passes the hub's requests on
 * to them. The constructor makes only the form and the presenter; InitView creates the state and
 * the widgets built on it, and InitConnect then ties the state's signals to the parameter area.
 * Since the presenter is connected before InitView runs, the slots test their pointers and do
 * nothing while these are null.
 */
#include "view/piano/PianoArea.h"

#include <QResizeEvent>

#include "ui_PianoArea.h"
#include "view/piano/PianoPresenter.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoToolBar.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/params/ParamsArea.h"

namespace vynoa {

PianoArea::PianoArea(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::PianoArea>()) {
    ui->setupUi(this);
    presenter = new PianoPresenter(this, this);
    presenter->InitSn();
}

// Defaulted here, where ui_PianoArea.h is included: the unique_ptr needs the complete
// Ui::PianoArea to delete it.
PianoArea::~PianoArea() = default;

void PianoArea::InitView() {
    state = new PianoState(this);
    piano_widget = new PianoWidget(state, this);
    ui->verticalLayout->addWidget(piano_widget);
    tool_bar = new PianoToolBar(state, this);
    params_area = new ParamsArea(state, this);
    params_area->setVisible(state->IsParamsAreaOpen());
}

QWidget* PianoArea::GetPianoToolBar() const {
    return tool_bar;
}

void PianoArea::InitConnect() {
    connect(state, &PianoState::SnAddNewParamsWidget, params_area, &ParamsArea::AddNewParamsPanel);
    connect(state, &PianoState::SnRemoveParamsWidget, params_area, &ParamsArea::RemoveParamsWidget);
    connect(state, &PianoState::SnOpenParamsArea, this, [this](bool open) {
        if (params_area) {
            params_area->setVisible(open);
        }
        // The area overlays the view, so its height is kept free under the scrollbars while it is
        // open; closing gives the space back with 0.
        SetScrollBarBottomMargin(open && params_area ? params_area->height() : 0);
    });
}

void PianoArea::SetScrollBarBottomMargin(int margin) {
    if (piano_widget) {
        piano_widget->SetBottomMargin(margin);
    }
}

void PianoArea::SwitchPattern(std::shared_ptr<SingTrack> track, std::shared_ptr<SingPattern> pattern) {
    if (state) {
        state->SwitchPattern(std::move(track), std::move(pattern));
    }
    if (tool_bar) {
        tool_bar->UpdateSoloButton();
    }
}

void PianoArea::UpdatePattern(std::shared_ptr<SingPattern> pattern) {
    if (state) {
        state->UpdatePattern(pattern);
    }
}

void PianoArea::ExpandWorksDurationWhenNeed() {
    if (piano_widget) {
        piano_widget->ForceResize();
    }
}

void PianoArea::JumpPatternViewPort(int pos, double pitch) {
    if (!piano_widget) {
        return;
    }
    const QSize viewport = piano_widget->viewport()->size();
    piano_widget->ScrollTickToViewX(pos, viewport.width() / 2);
    // Both targets are viewport centres: in a viewport of 800 by 600 the tick goes to x 400 and
    // the pitch to y 300.
    piano_widget->AlignPitchToY(pitch, viewport.height() / 2.0);
}

void PianoArea::TrackSoloChanged(std::shared_ptr<Track> track) {
    if (state) {
        // Passed on as the state's own signal, so that listeners need to know only the state.
        emit state->TrackSoloChanged(std::move(track));
    }
}

void PianoArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (params_area) {
        // No layout places this widget, so each resize must. It keeps its height and takes the
        // full width: in an area 900 high, a height of 200 puts its top at 700.
        params_area->resize(width(), params_area->height());
        params_area->move(0, height() - params_area->height());
    }
}

}  // namespace vynoa
