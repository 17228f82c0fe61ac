#pragma once
// "曲速设置": asks for one tempo in beats per minute, 30 to 400, shown with
// one decimal. The field starts from the tempo new works start with
// (`preferences_bpm`, 120 when none is stored), not from the mark being
// edited. The dialog writes nothing: "确认" accepts and the caller reads
// GetBpm from its `accepted` handler; "取消", the close button and Escape
// reject.
//
// The field is clamped to the range and rewritten with one decimal whenever
// it loses the focus and whenever it is read; text that is no finite number
// (empty, "nan", "inf") counts as 0 and so becomes 30. Return and Enter in
// the field only take its focus away; they never close the dialog.
//
// The caller builds it without a parent and runs exec(); the dialog deletes
// itself when it closes. UI thread.

#include <QDialog>

#include <memory>

namespace Ui {
class BPMSettingDialog;
}

namespace vynoa {

class BPMSettingDialog : public QDialog {
    Q_OBJECT
public:
    explicit BPMSettingDialog(QWidget* parent = nullptr);
    ~BPMSettingDialog() override;

    // The field's tempo after the clamp (which also rewrites the field).
    float GetBpm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Clamps the field's value to 30..400 and shows it with one decimal.
    void AdjustBpm();

    std::unique_ptr<::Ui::BPMSettingDialog> ui_;
};

}  // namespace vynoa
