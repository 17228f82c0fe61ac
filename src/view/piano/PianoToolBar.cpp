/*
 * Connects the piano roll's buttons and keyboard shortcuts to the objects that hold the settings:
 * PianoState for modes, the open Work for snap, triplets and grid division, and MenuEditObj for
 * the chosen tool. A shortcut for a button clicks that button, so key and mouse run the same
 * handler. Handlers write the setting first, and the Update methods then set the buttons from what
 * is stored, because a click may already have toggled a button whose request was not taken.
 * Construction needs a non-null state, while later handlers check for one.
 */
#include "view/piano/PianoToolBar.h"

#include <QCursor>
#include <QFont>
#include <QMouseEvent>
#include <QShortcut>

#include <algorithm>

#include "models/audio/AudioControl.h"
#include "models/module/CreateModuleService.h"
#include "models/module/TrackModuleService.h"
#include "models/provider/ModelProvider.h"
#include "models/works/WorkServices.h"
#include "ui_PianoToolBar.h"
#include "view/common/EditorKeys.h"
#include "view/common/MenuEditObj.h"
#include "view/common/MenuSetAdsorb.h"
#include "view/common/VNToolTip.h"
#include "view/common/VNToolTiper.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/undo/EditStep.h"
#include "view/undo/command/PianoCellCommand.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

namespace {

// Group and key together address the stored setting, so changing either text would lose sight of
// values already saved.
constexpr const char* kPreferencesGroup = "preferences";
constexpr const char* kVibratoFollowKey = "preferences_overly_vibrato";

// The least width of the box's column while the box shows; none while it
// is hidden, so that a narrow piano dock (the editor at 1280 pixels with
// every side dock open) keeps the whole toolbar in sight.
constexpr int kFollowColumnWidth = 90;

constexpr int kTripletOnWeight = 700;
constexpr int kTripletOffWeight = 400;

// An edit-tool button: its key, its palette tool, and the modes it belongs
// to (notes outside pitch mode, the pitch line in it).
struct ToolButton {
    // Both mode flags may be set, as for pen and eraser; the tool is then remembered separately
    // for each mode.
    QPushButton* button;
    EditorCommand key;
    int tool;
    bool note_mode;
    bool pitch_mode;
};

// Builds the table anew on each call, with pointers into the form, so it may only be called after
// setupUi. InitTools wires the buttons from it and UpdateToolButtons shows them from it; a new
// tool button needs a row here.
std::array<ToolButton, 6> ToolButtons(const Ui::PianoToolBar& ui) {
    return {{
        {ui.tool_mouse, EditorCommand::kPointerTool, kToolPointer, true, false},
        {ui.tool_pen, EditorCommand::kPenTool, kToolPen, true, true},
        {ui.tool_eraser, EditorCommand::kEraserTool, kToolEraser, true, true},
        {ui.tool_cut, EditorCommand::kCutTool, kToolCut, true, false},
        {ui.tool_anchor, EditorCommand::kAnchorTool, kToolAnchor, false, true},
        {ui.tool_vibrato, EditorCommand::kVibratoTool, kToolVibrato, false, true},
    }};
}

// Gives a button of the form its tip (which names it for screen readers).
void AddTip(QWidget* button, const QString& title, const QString& key) {
    new VNToolTiper(button, VNToolTip::kAtOnce, title, key);
}

}  // namespace

PianoToolBar::PianoToolBar(PianoState* state, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::PianoToolBar>()), state(state) {
    ui->setupUi(this);
    InitTips();

    connect(ui->solo_btn_, &QAbstractButton::clicked, this, [this] {
        if (!this->state) {
            return;
        }
        // Only a request: the track is not changed here, which is why the button is read back from
        // the track right after.
        emit TrackModuleService::GetInstance()->SnPianoSoloChanged(this->state->GetTrack());
        // Shows what the track holds, whether or not anyone answered.
        UpdateSoloButton();
    });
    connect(state, &PianoState::TrackSoloChanged, this, &PianoToolBar::OnTrackSoloChanged);
    connect(ui->expend_btn_, &QAbstractButton::clicked, this,
            [] { emit CreateModuleService::GetInstance()->SnMaxPianoArea(); });

    InitModes();
    InitSnap();
    InitTools();
    UpdateSoloButton();
}

PianoToolBar::~PianoToolBar() {
    // The label is a child widget and lives until the QWidget base destructor, but ui goes
    // earlier, with this class's members. eventFilter reads ui, so the filter is taken off while
    // both still exist.
    ui->adsorb_label->removeEventFilter(this);
}

void PianoToolBar::InitTips() {
    AddTip(ui->solo_btn_, tr("独奏"), QString());
    AddTip(ui->expend_btn_, tr("最大化"), QString());
    // The keys named as the table binds them.
    const auto key = [](EditorCommand command) { return EditorKeys::KeyText(command); };
    AddTip(ui->adsorb_btn, tr("吸附开关"), key(EditorCommand::kSnap));
    AddTip(ui->triplets_btn, tr("三连音"), key(EditorCommand::kTriplets));
    AddTip(ui->pitch_btn_, tr("音高调节"), key(EditorCommand::kPitchMode));
    AddTip(ui->phone_btn_, tr("音素调节"), key(EditorCommand::kPhonemeMode));
    AddTip(ui->params_btn_, tr("参数调节"), key(EditorCommand::kParamsMode));
    AddTip(ui->tool_mouse, tr("选中"), key(EditorCommand::kPointerTool));
    AddTip(ui->tool_pen, tr("画笔"), key(EditorCommand::kPenTool));
    AddTip(ui->tool_eraser, tr("橡皮"), key(EditorCommand::kEraserTool));
    AddTip(ui->tool_cut, tr("分割"), key(EditorCommand::kCutTool));
    AddTip(ui->tool_anchor, tr("锚点"), key(EditorCommand::kAnchorTool));
    AddTip(ui->tool_vibrato, tr("颤音"), key(EditorCommand::kVibratoTool));
}

// The caller connects the result; the toolbar owns it as its parent. With the window context the
// keys work wherever the focus is in the toolbar's window, but Qt does not fire them while the
// toolbar itself is hidden or disabled.
QShortcut* PianoToolBar::AddShortcut(EditorCommand command) {
    auto* shortcut = new QShortcut(this);
    shortcut->setKeys(EditorKeys::Bindings(command));
    shortcut->setContext(Qt::WindowShortcut);
    return shortcut;
}

void PianoToolBar::InitModes() {
    // The mode handlers listen to clicked, which setChecked does not emit. UpdateToolButtons can
    // therefore set these buttons from the state without switching the mode again.
    connect(ui->pitch_btn_, &QAbstractButton::clicked, this, [this](bool checked) {
        if (!state) {
            return;
        }
        state->SetPitchMode(checked);
        if (checked) {
            AudioControl::GetInstance()->RequestParameterPass();
        }
        UpdateToolButtons();
    });
    connect(ui->phone_btn_, &QAbstractButton::clicked, this, [this](bool checked) {
        if (!state) {
            return;
        }
        state->SetPhonemeMode(checked);
        if (checked) {
            AudioControl::GetInstance()->RequestParameterPass();
        }
    });
    connect(ui->params_btn_, &QAbstractButton::clicked, this, [this](bool checked) {
        if (!state) {
            return;
        }
        if (checked) {
            AudioControl::GetInstance()->RequestParameterPass();
        }
        state->SetParamsAreaOpen(checked);
    });
    connect(state, &PianoState::SnOpenParamsArea, ui->params_btn_, &QAbstractButton::setChecked);
    // Opening the area with 0 panels makes PianoState add one first, so the count is 1 when this
    // runs and the button stays checked. Removing the last panel brings it to 0 and unchecks the
    // button.
    connect(state, &PianoState::SnParamsWidgetChanged, this, [this] {
        if (state && state->ParamsPanelCount() == 0) {
            ui->params_btn_->setChecked(false);
        }
    });
    connect(AddShortcut(EditorCommand::kPitchMode), &QShortcut::activated, ui->pitch_btn_, &QAbstractButton::click);
    connect(AddShortcut(EditorCommand::kPhonemeMode), &QShortcut::activated, ui->phone_btn_, &QAbstractButton::click);
    connect(AddShortcut(EditorCommand::kParamsMode), &QShortcut::activated, ui->params_btn_, &QAbstractButton::click);
}

void PianoToolBar::InitSnap() {
    // SelectDivision does not write the label itself. SelectDivisionText refreshes it after a menu
    // choice, and this handler does so whenever the audio control reports a state change.
    connect(AudioControl::GetInstance(), &AudioControl::StateChanged, this, [this] {
        UpdateSnapDisplay();
        UpdateTripletButton();
    });
    connect(ui->adsorb_btn, &QAbstractButton::clicked, this, [this](bool checked) {
        if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
            work->SetOpenAdsorb(checked);
        }
        UpdateSnapDisplay();
    });
    connect(AddShortcut(EditorCommand::kSnap),
            &QShortcut::activated, ui->adsorb_btn, &QAbstractButton::click);
    ui->adsorb_label->installEventFilter(this);
    // Divisions and commands are paired by index. The assertion compares only the sizes, so the
    // two lists must also be kept in the same order.
    static_assert(kDivisions.size() == EditorKeys::kGridCommands.size(), "one key per division");
    for (size_t i = 0; i < kDivisions.size(); ++i) {
        const int cells = kDivisions[i];
        connect(AddShortcut(EditorKeys::kGridCommands[i]), &QShortcut::activated, this,
                [this, cells] { SelectDivision(cells); });
    }
    UpdateSnapDisplay();

    connect(ui->triplets_btn, &QAbstractButton::clicked, this, [this](bool checked) {
        if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
            work->SetTriplets(checked);
        }
        UpdateTripletButton();
        // Sent after the work holds the new flag, so that listeners reading it see the new value.
        AudioControl::GetInstance()->NotifyStateChanged();
    });
    connect(AddShortcut(EditorCommand::kTriplets), &QShortcut::activated, ui->triplets_btn,
            &QAbstractButton::click);
    UpdateTripletButton();
}

void PianoToolBar::InitTools() {
    ui->sine_wave_check->hide();
    const bool follow = ModelProvider::GetInstance()->GetBoolValue(kPreferencesGroup, kVibratoFollowKey, true);
    // Set before toggled is connected, so that loading the preference does not write it straight
    // back. The state is told separately on the next line for the same reason.
    ui->sine_wave_check->setChecked(follow);
    state->SetVibratoFollow(follow);
    connect(ui->sine_wave_check, &QCheckBox::toggled, this, [this](bool checked) {
        if (state) {
            state->SetVibratoFollow(checked);
        }
        ModelProvider::GetInstance()->SetValue(kPreferencesGroup, kVibratoFollowKey, checked);
    });

    for (const ToolButton& entry : ToolButtons(*ui)) {
        // click() also works on a hidden button, so the key of a tool from the other mode still
        // reaches UseTool, which has to turn it down.
        connect(AddShortcut(entry.key), &QShortcut::activated, entry.button, &QAbstractButton::click);
        // The row is captured by value because the table is a temporary that ends with the loop.
        connect(entry.button, &QAbstractButton::clicked, this,
                [this, entry] { UseTool(entry.tool, entry.note_mode, entry.pitch_mode); });
    }
    connect(state, &PianoState::SnPianoToolChanged, this, &PianoToolBar::UpdateToolButtons);
    UpdateToolButtons();
}

// Chooses the tool only if it belongs to the current mode. For example, the cut key in pitch mode
// arrives with note_mode true and pitch_mode false: the palette keeps its tool and only the
// buttons are refreshed.
void PianoToolBar::UseTool(int tool, bool note_mode, bool pitch_mode) {
    if (!state) {
        return;
    }
    const bool in_pitch_mode = state->IsPitchMode();
    if (in_pitch_mode ? pitch_mode : note_mode) {
        MenuEditObj::GetInstance()->SetTool(in_pitch_mode ? MenuEditObj::kPitchKind : MenuEditObj::kNoteKind, tool);
        emit state->SnPianoToolChanged();
    }
    // A click toggles the button it hit; the buttons show the palette again.
    UpdateToolButtons();
}

// Soloing needs an open pattern, not just a track; without a track the button shows unchecked.
void PianoToolBar::UpdateSoloButton() {
    const std::shared_ptr<SingTrack> track = state ? state->GetTrack() : nullptr;
    ui->solo_btn_->setEnabled(state && state->HasPattern());
    ui->solo_btn_->setChecked(track && track->IsSolo());
}

void PianoToolBar::OnTrackSoloChanged(const std::shared_ptr<Track>& track) {
    // The signal may concern another track, so the addresses are compared. The null test comes
    // first, as two null pointers would otherwise match.
    if (track && state && track.get() == state->GetTrack().get()) {
        ui->solo_btn_->setChecked(track->IsSolo());
    }
}

void PianoToolBar::UpdateSnapDisplay() {
    // With no open work the label and the button keep what they last showed.
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;
    }
    ui->adsorb_label->setText(QStringLiteral("1/%1").arg(work->GetPianoCells()));
    ui->adsorb_btn->setChecked(work->IsOpenAdsorb());
    ui->adsorb_label->setStyleSheet(work->IsOpenAdsorb() ? QStringLiteral("color:#ffffff;font-size:13px")
                                                         : QStringLiteral("color:#40ffffff;font-size:13px"));
}

void PianoToolBar::UpdateTripletButton() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const bool on = work && work->IsTriplets();
    {
        // Keeps setChecked from emitting toggled. The inner scope ends the blocking before the
        // font and style change.
        const QSignalBlocker blocker(ui->triplets_btn);
        ui->triplets_btn->setChecked(on);
    }
    QFont font = ui->triplets_btn->font();
    // The weight is set through the font, since the style sheet below gives only colour and size.
    font.setWeight(static_cast<QFont::Weight>(on ? kTripletOnWeight : kTripletOffWeight));
    ui->triplets_btn->setFont(font);
    ui->triplets_btn->setStyleSheet(on ? QStringLiteral("color:#ffffff;font-size:11px")
                                       : QStringLiteral("color:#40ffffff;font-size:11px"));
}

void PianoToolBar::UpdateToolButtons() {
    if (!state) {
        return;
    }
    // The mode buttons follow the state, whoever switched it.
    ui->pitch_btn_->setChecked(state->IsPitchMode());
    ui->phone_btn_->setChecked(state->IsPhonemeMode());
    const bool pitch_mode = state->IsPitchMode();
    const int current =
        MenuEditObj::GetInstance()->GetTool(pitch_mode ? MenuEditObj::kPitchKind : MenuEditObj::kNoteKind);
    // In pitch mode with the vibrato tool, this shows pen, eraser, anchor and vibrato and checks
    // only vibrato; the follow box and its column then appear too. If the current tool has no
    // button in this mode, none is checked.
    for (const ToolButton& entry : ToolButtons(*ui)) {
        const bool shown = pitch_mode ? entry.pitch_mode : entry.note_mode;
        entry.button->setVisible(shown);
        entry.button->setChecked(shown && entry.tool == current);
    }
    const bool follow_shown = pitch_mode && current == kToolVibrato;
    ui->sine_wave_check->setVisible(follow_shown);
    ui->widget_8->setMinimumWidth(follow_shown ? kFollowColumnWidth : 0);
    // The view is null once PianoState::DetachView has run.
    if (PianoWidget* view = state->GetView()) {
        view->viewport()->update();
    }
}

// Unlike the snap and triplet switches, a division change goes through an undo step. Choosing the
// current division returns early and so leaves no step behind, and a number not in kDivisions is
// refused.
void PianoToolBar::SelectDivision(int cells) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !state || work->GetPianoCells() == cells ||
        std::find(kDivisions.begin(), kDivisions.end(), cells) == kDivisions.end()) {
        return;
    }
    EditStep step(QStringLiteral("编辑分割"), state->seams.push_command);
    // When the step cannot open, the work keeps its division, and a choice from the menu falls
    // back to the old label text.
    if (!step.Open()) {
        return;
    }
    // Not leaked: the step's parent command owns it. The old division is read before the commit so
    // that undo can return to it.
    new PianoCellCommand(work->GetPianoCells(), cells, step.Parent());
    step.Commit();
}

// Takes the number after the slash: "1/16" splits into two parts and gives 16. Text without
// exactly one slash, or with no number after it, leaves ok false and selects nothing.
void PianoToolBar::SelectDivisionText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('/'));
    bool ok = false;
    const int cells = parts.size() == 2 ? parts.at(1).toInt(&ok) : 0;
    if (ok) {
        SelectDivision(cells);
    }
    // The label shows what the work holds now.
    UpdateSnapDisplay();
}

bool PianoToolBar::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, which is valid only for a mouse event.
    if (watched == ui->adsorb_label && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Deletes itself when it closes.
        auto* menu = new MenuSetAdsorb(this);
        // Connected before exec, which runs the menu and returns only when it is done.
        connect(menu, &MenuSetAdsorb::SelectAdsorb, this, &PianoToolBar::SelectDivisionText);
        menu->exec(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    }
    // The event is passed on even after the menu was shown, so the label still gets its release.
    return QWidget::eventFilter(watched, event);
}

}  // namespace vynoa
