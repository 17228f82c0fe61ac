#pragma once
// "曲速设置": asks for one tempo in beats per minute, 30 to 400, with at most
// one decimal. The field starts from the tempo new works start with
// (`preferences_bpm`; 120 when none is stored or the stored one is out of
// range), not from the mark being edited. The dialog writes nothing:
// "确认" accepts and the caller reads GetBpm from its `accepted` handler;
// "取消", the close button and Escape reject.
//
// The field is a NumberField: whenever it loses the focus and whenever it
// is read, what was typed is taken, a tempo out of range clamped and text
// that is no number replaced by the tempo shown before, each with a toast
// naming the range; it then shows the tempo with one decimal. The dialog
// opens in the field, the tempo selected; Return and Enter confirm
// (DialogSetUp), the field's tempo taken as the caller reads it.
//
// The caller builds it without a parent and runs exec(); the dialog deletes
// itself when it closes. UI thread.

#include <QDialog>

#include <memory>

namespace Ui {
class BPMSettingDialog;
}

namespace vynoa {

class NumberField;

class BPMSettingDialog : public QDialog {
    Q_OBJECT
public:
    explicit BPMSettingDialog(QWidget* parent = nullptr);
    ~BPMSettingDialog() override;

    // The field's tempo once taken (which also rewrites the field).
    float GetBpm();

private:
    std::unique_ptr<::Ui::BPMSettingDialog> ui_;
    NumberField* bpm_field_ = nullptr;  // child of the field
};

}  // namespace vynoa
