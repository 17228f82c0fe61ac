/*
 * Keeps the edited and previewed curve kinds and the choice of tool, and announces changes as
 * signals that the panel's body passes on to its columns. Kind changes, from a menu or the
 * exchange button, go through SetEditIndex() and SetPreviewIndex(), which bring the field, the
 * menu's check mark and the button's text into line before they emit. Tool changes go through
 * UseTool(), which sets the shared palette before it emits, because the canvas reads the palette
 * while handling the signal. Adding and closing panels is left to PianoState.
 */
#include "view/piano/params/ParamsToolBar.h"

#include <QAction>
#include <QActionGroup>

#include "common/Constants.h"
#include "ui_ParamsToolBar.h"
#include "view/common/MenuEditObj.h"
#include "view/common/VNMenu.h"
#include "view/piano/PianoState.h"

namespace vynoa {

namespace {

// The size test keeps a kind that passes here within the bounds of the at() calls on the name list
// in the setters.
bool IsCurveType(int type) {
    return type >= kCurveNone && type <= kCurveVolume && type < PARAMS_EDIT_NAMES.size();
}

}  // namespace

ParamsToolBar::ParamsToolBar(PianoState* state, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::ParamsToolBar>()), state(state) {
    ui->setupUi(this);

    ui->edit_type_btn_->setText(PARAMS_EDIT_NAMES.at(edit_index));
    edit_group = BuildKindMenu(ui->edit_type_btn_, edit_index, &ParamsToolBar::SetEditIndex);
    ui->preview_type_btn_->setText(PARAMS_EDIT_NAMES.at(preview_index));
    preview_group = BuildKindMenu(ui->preview_type_btn_, preview_index, &ParamsToolBar::SetPreviewIndex);

    connect(ui->exchange_btn_, &QAbstractButton::clicked, this, &ParamsToolBar::OnExchangeBtnClicked);
    connect(ui->pen_btn_, &QAbstractButton::clicked, this, &ParamsToolBar::OnPenButtonClicked);
    connect(ui->erase_btn_, &QAbstractButton::clicked, this, &ParamsToolBar::OnEraseButtonClicked);
    connect(ui->fader_btn_, &QAbstractButton::clicked, this, &ParamsToolBar::OnFaderButtonClicked);
    connect(ui->params_close_, &QAbstractButton::clicked, this, &ParamsToolBar::OnCloseButtonClicked);
    connect(ui->add_params_btn_, &QAbstractButton::clicked, this, &ParamsToolBar::OnAddParamsButtonClicked);

    // Inside the lambda `this->state` is the guarded member, which turns null once the state is
    // destroyed. The direct call after connect() sets the first visibility: with a limit of 3, a
    // count of 2 shows the button and 3 hides it.
    auto follow_count = [this] {
        if (this->state) {
            ui->add_params_btn_->setVisible(this->state->ParamsPanelCount() < kMaxPanels);
        }
    };
    connect(state, &PianoState::SnParamsWidgetChanged, this, follow_count);
    follow_count();

    setMouseTracking(true);
    ui->widget->setMouseTracking(true);
    ui->pen_btn_->setChecked(true);
}

// Defined here, where ui_ParamsToolBar.h has completed the type the unique_ptr deletes; the header
// only declares it.
ParamsToolBar::~ParamsToolBar() = default;

QActionGroup* ParamsToolBar::BuildKindMenu(QPushButton* button, CurveType checked,
                                           void (ParamsToolBar::*set)(CurveType)) {
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    auto* menu = new VNMenu(button, VNMenu::kCompact);
    for (int kind = kCurveNone; kind <= kCurveVolume; ++kind) {
        QAction* action = menu->addAction(PARAMS_EDIT_NAMES.at(kind));
        action->setCheckable(true);
        // setChecked() does not emit triggered(), so marking an action here or in the setters does
        // not call back into `set`.
        action->setChecked(kind == checked);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, set, kind] { (this->*set)(static_cast<CurveType>(kind)); });
    }
    button->setMenu(menu);
    return group;
}

void ParamsToolBar::SetEditIndex(CurveType type) {
    if (!IsCurveType(type)) {
        return;
    }
    edit_index = type;
    // The actions were added in kind order from kCurveNone, so the kind serves as the action's
    // position. This holds only while kCurveNone is 0 and the menu loop adds one action per kind.
    edit_group->actions().at(type)->setChecked(true);
    ui->edit_type_btn_->setText(PARAMS_EDIT_NAMES.at(type));
    emit SignalEditType(type);
}

void ParamsToolBar::SetPreviewIndex(CurveType type) {
    if (!IsCurveType(type)) {
        return;
    }
    preview_index = type;
    preview_group->actions().at(type)->setChecked(true);
    ui->preview_type_btn_->setText(PARAMS_EDIT_NAMES.at(type));
    emit SignalPreviewType(type);
}

void ParamsToolBar::OnExchangeBtnClicked() {
    if (edit_index == preview_index) {
        return;
    }
    // Both kinds are copied first because SetEditIndex() overwrites edit_index. From power and
    // volume, the first call makes both volume and the second makes the preview power, with one
    // signal from each.
    const CurveType old_edit = edit_index;
    const CurveType old_preview = preview_index;
    SetEditIndex(old_preview);
    SetPreviewIndex(old_edit);
}

void ParamsToolBar::CheckToolButtons(ToolType type) {
    ui->pen_btn_->setChecked(type == kToolPen);
    ui->erase_btn_->setChecked(type == kToolEraser);
    ui->fader_btn_->setChecked(type == kToolFader);
}

// The palette must be set before the signal: the canvas answers by choosing its cursor from the
// palette's tool, not from `type`. A tool the palette does not offer leaves the palette as it was
// and is still announced.
void ParamsToolBar::UseTool(ToolType type) {
    CheckToolButtons(type);
    if (MenuEditObj::ToolsOfKind(MenuEditObj::kParamsKind).contains(type)) {
        MenuEditObj::GetInstance()->SetTool(MenuEditObj::kParamsKind, type);
    }
    emit SignalToolType(type);
}

void ParamsToolBar::OnPenButtonClicked() {
    UseTool(kToolPen);
}

void ParamsToolBar::OnEraseButtonClicked() {
    UseTool(kToolEraser);
}

void ParamsToolBar::OnFaderButtonClicked() {
    UseTool(kToolFader);
}

void ParamsToolBar::OnAnchorButtonClicked() {
    UseTool(kToolAnchor);
}

void ParamsToolBar::OnToolButtonClicked(ToolType type) {
    switch (type) {
        case kToolPen:
            OnPenButtonClicked();
            break;
        case kToolEraser:
            OnEraseButtonClicked();
            break;
        case kToolFader:
            OnFaderButtonClicked();
            break;
        default:
            break;
    }
}

void ParamsToolBar::OnCloseButtonClicked() {
    // The panel is the toolbar's parent; the area takes it out at once and
    // deletes it later, so this button outlives its own click.
    if (state && parentWidget()) {
        state->RemoveParamsWidget(parentWidget());
    }
}

void ParamsToolBar::OnAddParamsButtonClicked() {
    if (state) {
        state->AddParamsWidget();
    }
}

}  // namespace vynoa
