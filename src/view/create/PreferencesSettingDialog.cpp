#include "view/create/PreferencesSettingDialog.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

#include <tuple>

#include "models/provider/ModelProvider.h"
#include "models/works/NewWorkPreferences.h"
#include "ui_PreferencesSettingDialog.h"
#include "view/common/MenuCommon.h"
#include "view/common/MenuSetBeat.h"
#include "view/common/MenuSetTone.h"
#include "view/common/DialogSetUp.h"
#include "view/common/NumberField.h"
#include "view/common/VnToast.h"
#include "view/create/OutputDevices.h"
#include "works/bean/WorkLimits.h"

namespace vynoa {

namespace {
constexpr int kBpmDecimals = 1;
constexpr int kDeviceMenuWidth = 200;

enum Tab { kGeneralTab = 0, kAudioTab = 1 };

// A two-place field of the "##/##" mask: a single digit gets one blank on
// the side away from the "/".
QString BeatPart(int value, bool before_slash) {
    QString text = QString::number(value);
    if (text.size() == 1) {
        before_slash ? text.prepend(QLatin1Char(' ')) : text.append(QLatin1Char(' '));
    }
    return text;
}

// Where a menu opened from the keyboard shows: under its box.
QPoint UnderBox(const QWidget* box) {
    return box->mapToGlobal(box->rect().bottomLeft());
}

}  // namespace

PreferencesSettingDialog::PreferencesSettingDialog(QWidget* parent, bool is_device_change)
    : QDialog(parent), ui_(std::make_unique<::Ui::PreferencesSettingDialog>()) {
    ui_->setupUi(this);
    is_device_change_ = is_device_change;

    InitGeneralTab();
    InitDeviceTab();
    ui_->tab_widget->setCurrentIndex(is_device_change_ ? kAudioTab : kGeneralTab);
    // While its tab bar has the focus the tab widget says it has it too: a
    // screen reader names it after the page it shows.
    ui_->tab_widget->setAccessibleName(ui_->tab_widget->tabText(ui_->tab_widget->currentIndex()));

    ui_->bpm_line_edit->setContextMenuPolicy(Qt::NoContextMenu);
    ui_->tone_text_label->setContextMenuPolicy(Qt::NoContextMenu);
    ui_->beat_line_edit->setContextMenuPolicy(Qt::NoContextMenu);
    // For screen readers each box goes by the caption beside it; the value
    // it shows is its description (kept when it changes).
    ui_->bpm_line_edit->setAccessibleName(ui_->label_3->text());
    ui_->beat_line_edit->setAccessibleName(ui_->label_8->text());
    ui_->beat_click_bt->setAccessibleName(ui_->label_8->text());
    ui_->tone_click_bt->setAccessibleName(ui_->label_5->text());
    ui_->out_dev_click_bt->setAccessibleName(ui_->label_18->text());

    // Return applies: the "应用" of the tab shown is the default. The dialog
    // opens in the tempo field, its value selected, or, when the device list
    // changed, on the audio tab's "应用".
    set_up_ = DialogSetUp::Apply(this, FramelessWindowKind::kTool)
                  ->Title(ui_->label)
                  ->Close(ui_->close_bt)
                  ->Default(is_device_change_ ? ui_->tab2_post_bt : ui_->tab1_post_bt)
                  ->FirstFocus(is_device_change_ ? nullptr : ui_->bpm_line_edit);
    connect(ui_->tab_widget, &QTabWidget::currentChanged, this, [this](int tab) {
        set_up_->Default(tab == kAudioTab ? ui_->tab2_post_bt : ui_->tab1_post_bt);
        ui_->tab_widget->setAccessibleName(ui_->tab_widget->tabText(tab));
    });
}

PreferencesSettingDialog::~PreferencesSettingDialog() = default;

void PreferencesSettingDialog::InitGeneralTab() {
    connect(ui_->tab1_post_bt, &QPushButton::clicked, this, &PreferencesSettingDialog::saveChanges);
    connect(ui_->tab1_cancel_bt, &QPushButton::clicked, this, &QDialog::reject);
    const NewWorkPreferences stored = NewWorkPreferences::Read(ModelProvider::GetInstance());

    bpm_field_ = new NumberField(ui_->bpm_line_edit,
                                 NumberRule::Range(WorkLimits::kMinBpm, WorkLimits::kMaxBpm, kBpmDecimals));
    bpm_field_->Show(stored.bpm);

    ui_->beat_line_edit->setInputMask(QStringLiteral("##/##"));
    TellRefusedTimeSignatureKeys(ui_->beat_line_edit);
    ReturnClearsFocus(ui_->beat_line_edit);
    ui_->beat_line_edit->setEnabled(false);
    beat_x_ = stored.beat_x;
    beat_y_ = stored.beat_y;
    ui_->beat_line_edit->installEventFilter(this);
    ui_->beat_layout->installEventFilter(this);
    // A click lands on the box (the event filter); the keyboard reaches the
    // arrow button, which opens the same menu under the box.
    ui_->beat_click_bt->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(ui_->beat_click_bt, &QPushButton::clicked, this, [this] { ShowBeatMenu(UnderBox(ui_->beat_layout)); });
    RefreshBeatText();

    tone_ = stored.tone;
    ShowTone();
    ui_->tone_layout->installEventFilter(this);
    ui_->tone_click_bt->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(ui_->tone_click_bt, &QPushButton::clicked, this, [this] { ShowToneMenu(UnderBox(ui_->tone_layout)); });
}

void PreferencesSettingDialog::InitDeviceTab() {
    connect(ui_->tab2_post_bt, &QPushButton::clicked, this, &PreferencesSettingDialog::saveChanges);
    connect(ui_->tab2_cancel_bt, &QPushButton::clicked, this, &QDialog::reject);

    // Read once: the name shown and the menu come from the same list, which
    // may be empty. A nameless entry (the engine's place for a default device
    // it does not have) is no device.
    const QString current = OutputDevices::Current();
    device_names_ = OutputDevices::Names();
    device_names_.removeAll(QString());
    if (!is_device_change_ && device_names_.contains(current)) {
        out_device_name_ = current;
    } else {
        out_device_name_ = device_names_.value(0);
    }
    ShowDeviceName();
    ui_->out_dev_layout->installEventFilter(this);
    ui_->out_dev_click_bt->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(ui_->out_dev_click_bt, &QPushButton::clicked, this,
            [this] { ShowDeviceMenu(UnderBox(ui_->out_dev_layout)); });
}

bool PreferencesSettingDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == ui_->beat_line_edit) {
            ParseBeatText(ui_->beat_line_edit->text());
            ui_->beat_line_edit->setEnabled(false);
        }
    } else if (event->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == ui_->beat_layout) {
            ShowBeatMenu(QCursor::pos());
            return true;
        }
        if (watched == ui_->tone_layout) {
            ShowToneMenu(QCursor::pos());
            return true;
        }
        if (watched == ui_->out_dev_layout) {
            ShowDeviceMenu(QCursor::pos());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PreferencesSettingDialog::RefreshBeatText() {
    ui_->beat_line_edit->setText(BeatPart(beat_x_, true) + QLatin1Char('/') + BeatPart(beat_y_, false));
    ui_->beat_click_bt->setAccessibleDescription(QStringLiteral("%1/%2").arg(beat_x_).arg(beat_y_));
}

void PreferencesSettingDialog::ParseBeatText(const QString& text) {
    std::tie(beat_x_, beat_y_) = TakeTimeSignature(text, {beat_x_, beat_y_});
    RefreshBeatText();
}

void PreferencesSettingDialog::ShowBeatMenu(const QPoint& at) {
    // The field's blanks are left out, so that a preset shows checked.
    auto* menu = new MenuSetBeat(this, ui_->beat_line_edit->text().remove(QLatin1Char(' ')));
    connect(menu, &MenuSetBeat::SelectBeat, this, &PreferencesSettingDialog::ParseBeatText);
    bool custom = false;
    connect(menu, &MenuSetBeat::StartCustom, menu, [&custom] { custom = true; });
    const QPointer<PreferencesSettingDialog> alive(this);
    menu->exec(at);  // the menu deletes itself when it closes
    if (custom && alive) {
        // Once the menu, which takes the focus back when it closes, is gone.
        // What is typed replaces the whole signature; Return or leaving the
        // field reads it and disables the field again.
        ui_->beat_line_edit->setEnabled(true);
        ui_->beat_line_edit->setFocus(Qt::OtherFocusReason);
        ui_->beat_line_edit->selectAll();
    }
}

void PreferencesSettingDialog::ShowToneMenu(const QPoint& at) {
    auto* menu = new MenuSetTone(this, ui_->tone_text_label->text());
    connect(menu, &MenuSetTone::SetTone, this, [this](const QString& tone) {
        tone_ = tone;
        ShowTone();
    });
    menu->exec(at);
}

void PreferencesSettingDialog::ShowDeviceMenu(const QPoint& at) {
    if (device_names_.isEmpty()) {
        return;
    }
    auto* menu = new MenuCommon(kDeviceMenuWidth, this);
    menu->SetItems(device_names_, device_names_.indexOf(out_device_name_));
    connect(menu, &QMenu::triggered, this, &PreferencesSettingDialog::onDeviceChange);
    menu->exec(at);
}

void PreferencesSettingDialog::ShowTone() {
    ui_->tone_text_label->setText(tone_);
    ui_->tone_click_bt->setAccessibleDescription(tone_);
}

void PreferencesSettingDialog::ShowDeviceName() {
    ui_->out_dev_text_label->setText(out_device_name_.isEmpty() ? tr("无") : out_device_name_);
    ui_->out_dev_click_bt->setAccessibleDescription(ui_->out_dev_text_label->text());
}

void PreferencesSettingDialog::onDeviceChange(QAction* action) {
    out_device_name_ = action->text();
    ShowDeviceName();
}

void PreferencesSettingDialog::ApplyDevice() {
    if (out_device_name_.isEmpty()) {
        return;
    }
    OutputDevices::Set(out_device_name_);
    if (OutputDevices::Current() != out_device_name_) {
        VnToast::GetInstance()->ShowToast(VnToast::kError, tr("输出设备切换失败"));
    }
}

void PreferencesSettingDialog::saveChanges() {
    ModelProvider* settings = ModelProvider::GetInstance();
    settings->SetValue(NewWorkPreferences::kGroup, NewWorkPreferences::kBpmKey, bpm_field_->Take());
    ParseBeatText(ui_->beat_line_edit->text());
    settings->SetValue(NewWorkPreferences::kGroup, NewWorkPreferences::kBeatXKey, beat_x_);
    settings->SetValue(NewWorkPreferences::kGroup, NewWorkPreferences::kBeatYKey, beat_y_);
    settings->SetValue(NewWorkPreferences::kGroup, NewWorkPreferences::kToneKey, tone_);
    ApplyDevice();
    accept();
}

void PreferencesSettingDialog::reject() {
    if (is_device_change_) {
        ApplyDevice();
    }
    QDialog::reject();
}

}  // namespace vynoa
