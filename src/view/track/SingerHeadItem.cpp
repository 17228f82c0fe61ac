/*
 * Builds one track's head, keeps it in step with the track and passes the user's edits to
 * TrackHeadActions. After a rename, a switch or a reverb change the controls are read back from
 * the track, so what they show is what the track accepted. Changes made elsewhere arrive through
 * TrackState's signals. Without a state there are no actions, and the edit handlers then leave the
 * track alone. The menus and the colour dialog run nested event loops in which the head may be
 * destroyed, so the code after them checks a QPointer before it uses a member.
 */
#include "view/track/SingerHeadItem.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QUndoCommand>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

#include "common/Constants.h"
#include "models/audio/AudioControl.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "models/works/WorkServices.h"
#include "ui_SingerHeadItem.h"
#include "view/common/CustomColorActionWidget.h"
#include "view/common/MenuSetReverb.h"
#include "view/common/VNMenu.h"
#include "view/common/VNToolTip.h"
#include "view/common/VNToolTiper.h"
#include "view/track/SingerHeadLabel.h"
#include "view/track/TrackHeadActions.h"
#include "view/track/TrackState.h"
#include "view/track/VolumeSetWidget.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

namespace {

const QString kMutedBarColor = QStringLiteral("#9C9EA0");
constexpr int kMaxNameLength = 30;
// The pan knob works from −1 to 1, the model from −10 to 10.
constexpr float kPanScale = 10.0f;
// A dropped payload longer than this is no singer id.
constexpr qsizetype kMaxSingerIdBytes = 256;

// What screen readers call the head's parts (the head itself is named
// after its track, the avatar after its singer, the level controls after
// the values they show).
const QString kNameEditName = QStringLiteral("轨道名称");
const QString kColorBarName = QStringLiteral("轨道颜色");
const QString kMuteName = QStringLiteral("静音");
const QString kSoloName = QStringLiteral("独奏");
const QString kReverbSwitchName = QStringLiteral("混响开关");
const QString kReverbMenuName = QStringLiteral("设置轨道混响");

// A preset that the table lacks gives an empty name, the default of Qt's value().
QString PresetName(int preset) {
    return REVERB_PRESET_NAMES.value(preset);
}

// Looked up at each use and not stored, because reordering tracks changes their rows. It is -1
// while no work is open.
int RowOf(const std::shared_ptr<Track>& track) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    return work ? work->IndexOfTrack(track) : -1;
}

}  // namespace

bool HasSingerHead(const Track& track) {
    return track.GetType() == Track::kSing || track.GetType() == Track::kAudio;
}

SingerHeadItem* CreateSingerHeadItem(std::shared_ptr<Track> track, TrackState* state, QWidget* parent) {
    if (!track || !HasSingerHead(*track)) {
        return nullptr;
    }
    return new SingerHeadItem(track, state, parent);
}

SingerHeadItem::SingerHeadItem(const std::shared_ptr<Track>& track, TrackState* state, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<::Ui::SingerHeadItem>()),
      track(track),
      state(state),
      actions(state ? state->HeadActions() : nullptr) {
    // Creates the widgets that Init fills and connects, so it has to come first.
    ui->setupUi(this);
    setAcceptDrops(true);
    seams.run_drag = [](SingerHeadItem* head, std::unique_ptr<QMimeData> data, const QPixmap& image,
                        QPoint hot_spot) {
        auto* drag = new QDrag(head);
        drag->setPixmap(image);
        drag->setHotSpot(hot_spot);
        // QDrag takes ownership of the data, hence the release.
        drag->setMimeData(data.release());
        drag->exec(Qt::MoveAction);
    };
    Init();
}

// Defined here, where the Ui class is complete: the header only declares it, and the unique_ptr
// needs the full type to delete it.
SingerHeadItem::~SingerHeadItem() = default;

// The # selectors match object names, so a widget renamed in the form has to be renamed here too.
// The sheet is built on the first call and lives until the program ends, which keeps the returned
// reference valid.
const QString& SingerHeadItem::PartsStyleSheet() {
    // Every rule names the head first: the sheet's widget may hold other
    // rows. The panel's rule reaches everything in it, as its own sheet
    // did; the parts' rules are more specific, so they win over it as
    // their own sheets did.
    static const QString sheet = QStringLiteral(
        "#vynoa__SingerHeadItem #widget_3, #vynoa__SingerHeadItem #widget_3 *{background:rgba(r,g,b,opacity);}"
        "#vynoa__SingerHeadItem QLineEdit#title_edit{background:rgba(0,0,0,0%); border:none; font:12pt;"
        " color:white;}"
        "#vynoa__SingerHeadItem QLineEdit#title_edit:hover{background:rgba(255,255,255,0.12%);border-radius:2px}"
        "#vynoa__SingerHeadItem QPushButton#reverb_switch{border:none;image:url(:/img/track/reverb_close);}"
        "#vynoa__SingerHeadItem QPushButton#reverb_switch:checked{image:url(:/img/track/reverb_open);}"
        "#vynoa__SingerHeadItem QPushButton#reverb_menu{border:none;image:url(:/img/track/reverb_menu_close);}"
        "#vynoa__SingerHeadItem QPushButton#reverb_menu:checked{image:url(:/img/track/reverb_menu_open);}"
        "#vynoa__SingerHeadItem QCheckBox#mute_btn{border:none;}"
        "#vynoa__SingerHeadItem QCheckBox#mute_btn::indicator{border:none;image:url(:/img/track/mute_off);}"
        "#vynoa__SingerHeadItem QCheckBox#mute_btn::indicator:checked{image:url(:/img/track/mute_on);}"
        "#vynoa__SingerHeadItem QCheckBox#solo_btn{border:none;}"
        "#vynoa__SingerHeadItem QCheckBox#solo_btn::indicator{border:none;image:url(:/img/track/solo_off);}"
        "#vynoa__SingerHeadItem QCheckBox#solo_btn::indicator:checked{image:url(:/img/track/solo_on);}");
    return sheet;
}

void SingerHeadItem::Init() {
    new VNToolTiper(ui->reverb_switch, VNToolTip::kAtOnce, tr("混响开关"), QString());
    new VNToolTiper(ui->solo_btn, VNToolTip::kAtOnce, tr("独奏"), QString());
    new VNToolTiper(ui->mute_btn, VNToolTip::kAtOnce, tr("静音"), QString());
    InitAccessibility();

    if (state) {
        // Every head hears of every track's change. Only the changed track's head reads everything
        // again, but each one updates its switches, since a solo on one track alters what the
        // others show. RefreshFromTrack uses `volume`, which is set further down, so no update may
        // arrive before Init is done.
        connect(state, &TrackState::SnTrackParamsUpdate, this, [this](const std::shared_ptr<Track>& changed) {
            if (changed == track) {
                RefreshFromTrack();
            }
            UpdateSoloMute();
        });
        connect(state, &TrackState::SnSelectedTrackIndexChanged, this, &SingerHeadItem::UpdateSelection);
    }
    ui->item_head_->SetTrack(track);
    UpdateColorBar();

    ui->title_edit->setAlignment(Qt::AlignLeft);
    ui->title_edit->setText(track->GetName());
    // QLineEdit cuts a longer name to this length for display; showing it does not change the
    // track's name.
    ui->title_edit->setMaxLength(kMaxNameLength);
    ui->title_edit->show();
    connect(ui->title_edit, &FocusClearLineEdit::CommitValue, this, &SingerHeadItem::Rename);

    UpdateSoloMute();
    if (state) {
        // Works as a request and not as a notice: the head of the given track carries out the
        // toggle itself. Emitting it after a toggle has been made would flip the track a second
        // time.
        connect(state, &TrackState::SoloChanged, this, [this](const std::shared_ptr<Track>& changed) {
            if (changed == track) {
                ToggleSolo();
            }
        });
    }
    // `clicked` and not `toggled`: setChecked does not emit it, so UpdateSoloMute can set both
    // boxes without starting another edit.
    connect(ui->solo_btn, &QAbstractButton::clicked, this, &SingerHeadItem::ToggleSolo);
    connect(ui->mute_btn, &QAbstractButton::clicked, this, &SingerHeadItem::ToggleMute);

    volume = new VolumeSetWidget(state, track, ui->volume_edit, actions ? actions->Mixer() : nullptr);
    ui->volume_edit->layout()->addWidget(volume);
    // Tab reaches it where it is seen, between the reverb and the switches.
    setTabOrder(ui->reverb_menu, volume);
    // The signal carries the levels of whichever audio track changed, so each head picks out its
    // own. The id is read on every signal, not captured once.
    connect(AudioControl::GetInstance(), &AudioControl::RmsChanged, this, [this](int id, float left, float right) {
        if (id == track->GetAudioTrackId()) {
            volume->SetRms(left, right);
        }
    });

    // A model pan of -5 puts the knob at -0.5.
    ui->pan_set->SetValue(track->GetPan() / kPanScale);
    // The press is what ties the gesture to the track: the later MoveControl and FinishControl
    // calls name only the widget.
    connect(ui->pan_set, &PanSetWidget::Pressed, this, [this] {
        if (actions) {
            actions->PressPan(ui->pan_set, track);
        }
    });
    connect(ui->pan_set, &PanSetWidget::CommitValue, this,
            [this](bool is_commit, double value, double) { ChangePan(is_commit, value); });

    InitReverb();
    UpdateSelection();
}

void SingerHeadItem::InitAccessibility() {
    ui->title_edit->setAccessibleName(kNameEditName);
    ui->item_color_->setAccessibleName(kColorBarName);
    ui->mute_btn->setAccessibleName(kMuteName);
    ui->solo_btn->setAccessibleName(kSoloName);
    ui->reverb_switch->setAccessibleName(kReverbSwitchName);
    ui->reverb_menu->setAccessibleName(kReverbMenuName);
    // Reached with Tab, never by a click: a click on a switch gives the
    // keyboard to the header column, as a click on the rest of the head
    // does, so the clipboard's keys act on the selected tracks.
    for (QWidget* button : {static_cast<QWidget*>(ui->mute_btn), static_cast<QWidget*>(ui->solo_btn),
                            static_cast<QWidget*>(ui->reverb_switch), static_cast<QWidget*>(ui->reverb_menu)}) {
        button->setFocusPolicy(Qt::TabFocus);
    }
    UpdateAccessibleName();
}

// An unchanged name is not set again, because setting it would send screen readers a change event.
void SingerHeadItem::UpdateAccessibleName() {
    // The head is the group of its track's controls.
    if (accessibleName() != track->GetName()) {
        setAccessibleName(track->GetName());
    }
}

void SingerHeadItem::InitReverb() {
    // A track that is not a singing one leaves here before anything is connected. SwitchReverb,
    // RunReverbMenu and ChooseReverbPreset rely on that when they use the cast track without a
    // null check.
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    if (!sing) {
        ui->reverb_edit->hide();
        ui->reverb_menu->hide();
        ui->reverb_switch->hide();
        return;
    }
    ui->reverb_switch->setChecked(sing->IsReverbOpen());
    ShowReverb();
    connect(ui->reverb_switch, &QAbstractButton::clicked, this, &SingerHeadItem::SwitchReverb);
    connect(ui->reverb_edit, &ReverbSetWidget::Pressed, this, [this, sing] {
        if (actions) {
            actions->PressReverbLevel(ui->reverb_edit, sing);
        }
    });
    connect(ui->reverb_edit, &ReverbSetWidget::ValueChange, this, [this](float level) {
        if (actions) {
            actions->MoveControl(ui->reverb_edit, level);
        }
    });
    // Puts the preset's listed level on the bar only; the track is not changed in this handler.
    connect(ui->reverb_edit, &ReverbSetWidget::ResumeValue, this, [this, sing] {
        const int preset = sing->GetReverbType();
        ui->reverb_edit->SetReverb(PresetName(preset), REVERB_PRESET_DB.value(preset));
    });
    connect(ui->reverb_edit, &ReverbSetWidget::CommitValue, this, &SingerHeadItem::CommitReverbLevel);
    connect(ui->reverb_menu, &QAbstractButton::clicked, this, &SingerHeadItem::RunReverbMenu);
}

// Does nothing for other kinds of track, so callers need not check the kind first.
void SingerHeadItem::ShowReverb() {
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    if (!sing) {
        return;
    }
    ui->reverb_edit->SetReverb(PresetName(sing->GetReverbType()), sing->GetReverbDb());
    ui->reverb_edit->SetActive(sing->IsReverbOpen());
}

void SingerHeadItem::SetDropHint(int hint) {
    ui->item_head_->SetDropHint(hint);
}

// ---- What the head shows ----

void SingerHeadItem::RefreshFromTrack() {
    ui->title_edit->setText(track->GetName());
    UpdateAccessibleName();
    ui->pan_set->SetValue(track->GetPan() / kPanScale);
    volume->update();
    UpdateColorBar();
    if (const auto sing = std::dynamic_pointer_cast<SingTrack>(track)) {
        ui->reverb_switch->setChecked(sing->IsReverbOpen());
        ShowReverb();
    }
    ui->item_head_->SetTrack(track);
}

// Goes by the track's own mute flag. A track that shows as muted only because another one is
// soloed keeps its colour here.
void SingerHeadItem::UpdateColorBar() {
    const QString shown = track->IsMute() ? kMutedBarColor : track->GetColor();
    ui->item_color_->setStyleSheet(QStringLiteral("background-color:%1;\nborder:none;\n").arg(shown));
    ui->item_color_->setAccessibleDescription(shown);
}

// Derives both boxes from all the tracks. With A soloed and B not, A shows solo on and mute off,
// and B shows mute on even if its own flag is clear. Without an open work nothing counts as
// soloed, and the mute box shows the track's flag.
void SingerHeadItem::UpdateSoloMute() {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    bool any_solo = false;
    if (work) {
        // Read through a const list: a loop over the returned copy itself
        // would copy every track's pointer again, for every head.
        const QList<std::shared_ptr<Track>> tracks = work->GetTracks();
        any_solo = std::any_of(tracks.cbegin(), tracks.cend(),
                               [](const std::shared_ptr<Track>& other) { return other->IsSolo(); });
    }
    // With a soloed track every track that is not soloed shows as muted.
    if (any_solo) {
        ui->solo_btn->setChecked(track->IsSolo());
        // A track that is both muted and soloed shows as not muted while the solo lasts.
        ui->mute_btn->setChecked(!track->IsSolo());
    } else {
        ui->mute_btn->setChecked(track->IsMute());
        ui->solo_btn->setChecked(false);
    }
}

void SingerHeadItem::UpdateSelection() {
    // By identity: a row lookup per head would make a column of heads cost
    // the square of its length.
    const bool selected = state && state->IsSelectedTrack(track);
    ui->item_bg->SetSelected(selected);
    ui->item_head_->SetSelected(selected);
}

// ---- Edits ----

void SingerHeadItem::Rename(const QString& value) {
    if (actions) {
        actions->Rename(track, value);
    }
    // A refused rename leaves the old name shown.
    ui->title_edit->setText(track->GetName());
    UpdateAccessibleName();
}

// Reached from the button and from TrackState::SoloChanged. Qt has already flipped a clicked box
// by now, so reading the state back is what settles how it looks.
void SingerHeadItem::ToggleSolo() {
    if (actions) {
        actions->ToggleSolo(track);
    }
    // A refused toggle leaves the switches as the track has them.
    UpdateSoloMute();
}

// While any track is soloed, the mute box goes on showing the solo state after this, whatever the
// track's own flag has become.
void SingerHeadItem::ToggleMute() {
    if (actions) {
        actions->ToggleMute(track);
    }
    UpdateSoloMute();
}

// Moves during the drag go to MoveControl and the last value to FinishControl. The value is passed
// on in the knob's own units, without kPanScale.
void SingerHeadItem::ChangePan(bool is_commit, double value) {
    if (!actions) {
        return;
    }
    const auto pan = static_cast<float>(value);
    is_commit ? actions->FinishControl(ui->pan_set, pan) : actions->MoveControl(ui->pan_set, pan);
}

// Takes the complete reverb state before and after the change, so callers repeat the parts that
// stay the same. Turning the reverb on passes false and true for the switch, with the same preset
// and level on both sides.
void SingerHeadItem::PushReverb(bool old_on, int old_preset, float old_level, bool on, int preset, float level) {
    if (actions) {
        actions->SetReverb(track, old_on, old_preset, old_level, on, preset, level);
    }
    // A refused change leaves the controls as the track has them.
    if (const auto sing = std::dynamic_pointer_cast<SingTrack>(track)) {
        ui->reverb_switch->setChecked(sing->IsReverbOpen());
        ShowReverb();
    }
}

// `on` is the button's state after the click, so the state before it is its opposite. The track
// still holds the old values here and supplies the preset and level for both sides.
void SingerHeadItem::SwitchReverb(bool on) {
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    ui->reverb_edit->SetActive(on);
    PushReverb(!on, sing->GetReverbType(), sing->GetReverbDb(), on, sing->GetReverbType(), sing->GetReverbDb());
}

void SingerHeadItem::CommitReverbLevel(float level) {
    if (actions) {
        actions->FinishControl(ui->reverb_edit, level);
    }
    // The bar shows the track's level: the new one, or the old one when the
    // gesture ended before its release (Escape).
    ShowReverb();
}

void SingerHeadItem::RunReverbMenu(bool checked) {
    // The button is checkable, and the click that unchecks it opens nothing.
    if (!checked) {
        return;
    }
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    // exec returns only when the menu has closed, and the head may be gone by then.
    QPointer<SingerHeadItem> self(this);
    // Deletes itself when it closes.
    auto* menu = new MenuSetReverb(sing->GetReverbType());
    // A choice arrives while exec is still running, so the reverb is already changed when the
    // button is unchecked below.
    connect(menu, &MenuSetReverb::SelectReverbType, this, &SingerHeadItem::ChooseReverbPreset);
    menu->exec(ui->reverb_edit->mapToGlobal(QPoint(0, 15)));
    if (self) {
        // Brings back the closed image. setChecked emits no `clicked`, so this does not run the
        // handler again.
        ui->reverb_menu->setChecked(false);
    }
}

void SingerHeadItem::ChooseReverbPreset(int preset) {
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    // Choosing the current preset again makes no edit, and so no undo step.
    if (preset == sing->GetReverbType()) {
        return;
    }
    // The switch is recorded as it is: a preset never switches the reverb.
    const bool on = sing->IsReverbOpen();
    // The track's present level is passed as both old and new; the level listed for the preset is
    // not used here.
    PushReverb(on, sing->GetReverbType(), sing->GetReverbDb(), on, preset, sing->GetReverbDb());
}

// ---- Colour ----

QList<std::shared_ptr<Track>> SingerHeadItem::SelectedTracksLastFirst() const {
    QList<std::shared_ptr<Track>> tracks;
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work || !state) {
        return tracks;
    }
    // Rows are tested from the bottom up. With rows 0, 2 and 3 selected the list holds 3, 2, 0;
    // without a work or a state it stays empty.
    for (int row = work->GetTrackCount() - 1; row >= 0; --row) {
        if (state->IsSelectedTrackIndex(row)) {
            tracks.append(work->GetTrack(row));
        }
    }
    return tracks;
}

// Colours the whole selection, which need not be this head's track alone.
void SingerHeadItem::CommitColor(const QString& color) {
    if (actions) {
        actions->SetColor(SelectedTracksLastFirst(), color);
    }
}

// Previews colours on the selected tracks while the dialog is open, puts the old ones back, and
// only then commits the chosen one as an edit.
void SingerHeadItem::RunColorDialog() {
    if (!actions) {
        return;
    }
    // Taken once, before the dialog, so that previews, restore and saved colours all refer to the
    // same tracks. `colors` runs parallel to it: entry i belongs to track i.
    const QList<std::shared_ptr<Track>> tracks = SelectedTracksLastFirst();
    QList<QString> colors;
    for (const std::shared_ptr<Track>& selected : tracks) {
        colors.append(selected->GetColor());
    }
    // The restore loop has to run even when the head was destroyed during the dialog, so it uses a
    // local copy and not the member.
    TrackHeadActions* previews = actions;
    QPointer<SingerHeadItem> self(this);
    QColorDialog dialog(QColor(track->GetColor()));
    // `tracks` is captured by reference, which holds because the dialog ends before this function
    // does. With the head as context, the previews stop if it is destroyed.
    connect(&dialog, &QColorDialog::currentColorChanged, this,
            [previews, &tracks](const QColor& color) { previews->PreviewColor(tracks, color.name()); });
    const int result = dialog.exec();
    // The colours before the dialog, each back on its track.
    for (int i = 0; i < tracks.size(); ++i) {
        // Done after an accepted dialog as well, so the commit starts from the real old colours.
        // Tracks in red and blue previewed in green return to red and blue first; otherwise green
        // would be found as their old colour.
        previews->PreviewColor({tracks.at(i)}, colors.at(i));
    }
    // From here on members are used, which a destroyed head no longer has.
    if (!self) {
        return;
    }
    if (result == QDialog::Accepted) {
        CommitColor(dialog.selectedColor().name());
    }
}

// ---- Mouse ----

void SingerHeadItem::mousePressEvent(QMouseEvent* event) {
    // A null position means that no drag is armed. Only a left press while nothing is playing sets
    // it, so tracks can't be dragged to a new place during playback, though they can still be
    // selected.
    press_pos = QPointF();
    if (event->button() == Qt::LeftButton && !AudioControl::GetInstance()->is_play()) {
        press_pos = event->position();
    }
    event->accept();
    const int row = RowOf(track);
    const bool left = event->button() == Qt::LeftButton;
    if (!state || (!left && event->button() != Qt::RightButton)) {
        return;
    }
    const bool selected = state->IsSelectedTrackIndex(row);
    // With Ctrl a left press toggles the row, while a right press only adds it, so the track under
    // the context menu stays selected.
    if (event->modifiers() & Qt::ControlModifier) {
        if (!selected) {
            state->AddSelectedTrackIndex(row);
        } else if (left) {
            state->RemoveSelectedTrackIndex(row);
        }
    } else if (left || !selected) {
        state->ClearSelectedTrackIndexes();
        state->AddSelectedTrackIndex(row);
    }
    // Sent after the clearing and adding, so listeners read the finished selection.
    emit state->SnSelectedTrackIndexChanged();
}

void SingerHeadItem::mouseMoveEvent(QMouseEvent* event) {
    if (press_pos.isNull() || event->buttons() == Qt::NoButton) {
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QPoint from = press_pos.toPoint();
    // Sums both directions and must exceed the limit. With a limit of 10, moving by 6 and 4 starts
    // nothing, while 6 and 5 does.
    if (std::abs(pos.x() - from.x()) + std::abs(pos.y() - from.y()) > QApplication::startDragDistance()) {
        // Disarmed before the drag, which by default runs its own event loop, so one press starts
        // at most one drag.
        press_pos = QPointF();
        StartDrag(pos);
    }
}

void SingerHeadItem::StartDrag(QPoint pos) {
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: a head of 200 by 60 at a ratio of 1.5 needs 300 by 90. With the
    // ratio set on the image, the painter below can work in the head's own coordinates.
    QPixmap image(QSize(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))));
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed on; a pixmap should not be
        // used while it is being painted.
        QPainter painter(&image);
        painter.setOpacity(0.5);
        painter.drawPixmap(0, 0, grab());
    }
    auto data = std::make_unique<QMimeData>();
    // The payload is the row at the start of the drag, as decimal text.
    data->setData(MIME_TYPE_TRACK_INDEX, QString::number(RowOf(track)).toUtf8());
    seams.run_drag(this, std::move(data), image, pos);
}

void SingerHeadItem::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The menu opens on release, when the press has already settled the selection its commands
    // work on.
    if (event->button() == Qt::RightButton) {
        RunContextMenu();
    }
}

void SingerHeadItem::RunContextMenu() {
    // The menu is a child of the head, so if one of its actions destroys the head during exec, the
    // menu goes too and both pointers read null.
    QPointer<SingerHeadItem> self(this);
    QPointer<VNMenu> menu = new VNMenu(this, VNMenu::kDefault);
    auto* clipboard = VNClipBoard::GetInstance();
    menu->addAction(tr("剪切"), clipboard, &VNClipBoard::Cut);
    menu->addAction(tr("复制"), clipboard, &VNClipBoard::Copy);
    QAction* paste = menu->addAction(tr("粘贴"), clipboard, &VNClipBoard::Paste);
    // Paste is offered only when the clipboard holds tracks, not content of another kind.
    paste->setEnabled(clipboard->content_type() == static_cast<int>(VNClipBoard::FocusType::TrackList));
    menu->addAction(tr("克隆"), clipboard, &VNClipBoard::Clone);
    menu->addAction(tr("删除"), clipboard, &VNClipBoard::Delete);
    menu->addSeparator();
    auto* chooser_action = new QWidgetAction(menu);
    auto* chooser = new CustomColorActionWidget(track->GetColor(), menu);
    chooser_action->setDefaultWidget(chooser);
    menu->addAction(chooser_action);
    bool more_colors = false;
    connect(chooser, &CustomColorActionWidget::changeColor, this, [this, menu](const QString& color) {
        CommitColor(color);
        if (menu) {
            menu->close();
        }
    });
    // Writes to a local of this function by reference, which holds because the menu's exec below
    // keeps the function running.
    connect(chooser, &CustomColorActionWidget::clickMore, this, [menu, &more_colors] {
        // The dialog runs once the menu has closed.
        more_colors = true;
        if (menu) {
            menu->close();
        }
    });
    menu->exec(QCursor::pos());
    if (menu) {
        // Deferred to the event loop, so the menu is not deleted while its own signals may still
        // be in progress.
        menu->deleteLater();
    }
    if (self && more_colors) {
        RunColorDialog();
    }
}

// ---- Singer drop ----

void SingerHeadItem::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasFormat(MIME_TYPE_SINGER)) {
        // Left to the header column (a track being reordered).
        event->ignore();
        return;
    }
    // Any head accepts a singer here, but only a singing track shows the hint; dropEvent turns the
    // others down.
    event->acceptProposedAction();
    if (track->GetType() == Track::kSing) {
        SetDropHint(SingerHeadLabel::kReplaceSinger);
    }
}

void SingerHeadItem::dragLeaveEvent(QDragLeaveEvent* event) {
    SetDropHint(SingerHeadLabel::kNoHint);
    QWidget::dragLeaveEvent(event);
}

void SingerHeadItem::dropEvent(QDropEvent* event) {
    const QByteArray payload = event->mimeData()->data(MIME_TYPE_SINGER);
    const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
    // Cleared before any check, because Qt sends no leave event after a drop and a refused one
    // would otherwise leave the hint showing.
    SetDropHint(SingerHeadLabel::kNoHint);
    // All checks come before the drop is accepted, so a refused payload never reaches
    // ReplaceSinger. The size is measured in bytes, before the text is decoded.
    if (!event->mimeData()->hasFormat(MIME_TYPE_SINGER) || !sing || payload.size() > kMaxSingerIdBytes) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (actions) {
        actions->ReplaceSinger(track, QString::fromUtf8(payload));
    }
}

}  // namespace vynoa
