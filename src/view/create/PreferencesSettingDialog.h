#pragma once
// "偏好设置": the defaults new works start with (general tab: tempo, time
// signature, key, kept in the settings group "preferences") and the audio
// engine's output device (audio tab). It changes nothing in the open work.
//
// "应用" on either tab stores all three defaults, switches to the device
// shown and accepts; so does Return (the "应用" of the tab shown is the
// default). "取消", the close button and Escape write nothing and reject.
// Opened because the device list changed (`is_device_change`), it starts on
// the audio tab showing the list's first device, and cancelling applies
// that device too. A switch the engine did not make is reported. The boxes
// of the time signature, the key and the device open their menus on a
// click (at the pointer) or from their arrow buttons, which Tab reaches
// (under the box).
//
// The fields start from the stored defaults, a value no work may hold
// replaced by its default (NewWorkPreferences::Read). The tempo field is a
// NumberField (30..400, one decimal), taken when it loses the focus and on
// apply; the time signature typed after "自定义" is taken when its field is
// left (TakeTimeSignature: the numerator clamped to 1..32, a denominator
// other than 1, 2, 4, 8, 16 replaced by 4, a part that is no number kept as
// before); what a field changed is told as it takes it, by a toast above the
// dialog (one naming every part of a time signature it changed). The device
// list is read once, at construction;
// with no device at all the audio tab shows "无", its menu does not open
// and no switch is asked for.
//
// The caller builds it on the heap and keeps no pointer: it deletes itself
// when closed. UI thread.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QAction;
class QPoint;

namespace Ui {
class PreferencesSettingDialog;
}

namespace vynoa {

class DialogSetUp;
class NumberField;

class PreferencesSettingDialog : public QDialog {
    Q_OBJECT
public:
    PreferencesSettingDialog(QWidget* parent, bool is_device_change);
    ~PreferencesSettingDialog() override;

public slots:
    // A device chosen from the device menu: shown, not applied yet.
    void onDeviceChange(QAction* action);
    // Either "应用": stores both tabs, switches the device, accepts.
    void saveChanges();
    // Either "取消", the close button or Escape: in device-change mode the
    // device shown is applied; then rejects.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitGeneralTab();
    void InitDeviceTab();

    void RefreshBeatText();
    // Takes a typed or chosen "numerator/denominator".
    void ParseBeatText(const QString& text);
    // Each menu opens with its top left corner `at`.
    void ShowBeatMenu(const QPoint& at);
    void ShowToneMenu(const QPoint& at);
    void ShowDeviceMenu(const QPoint& at);
    // The key and the device shown, also to screen readers.
    void ShowTone();
    void ShowDeviceName();
    // Switches to the device shown (none when there is no device) and says
    // so when the engine did not switch.
    void ApplyDevice();

    std::unique_ptr<::Ui::PreferencesSettingDialog> ui_;
    DialogSetUp* set_up_ = nullptr;  // child of the dialog
    bool is_device_change_ = false;
    NumberField* bpm_field_ = nullptr;  // child of the field
    int beat_x_ = 0;
    int beat_y_ = 0;
    QString tone_;
    // The engine's output devices as read at construction.
    QStringList device_names_;
    QString out_device_name_;
};

}  // namespace vynoa
