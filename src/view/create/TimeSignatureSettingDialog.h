#pragma once
// "拍号设置": asks for a time signature, a numerator from 1 to 16 and a
// denominator among the allowed ones (1, 2, 4, 8, 16). The fields start from
// the time signature new works start with (`preferences_beat_x`,
// `preferences_beat_y`; 4/4 when none is stored, each value out of what a
// work holds replaced by 4), not from the mark being edited. The dialog
// writes nothing: "确认" accepts and the caller reads GetBeatX and GetBeatY
// from its `accepted` handler; "取消", the close button and Escape reject.
//
// Both fields are NumberFields: whenever one loses the focus and whenever
// it is read, what was typed is taken: the numerator clamped to 1..16, the
// denominator becomes the nearest allowed one (of two as near, the
// smaller), text that is no number gives the value shown before, each
// change with a toast naming what the field takes. A stored numerator above
// 16 shows as 16. The arrow button beside the denominator opens a list of
// the allowed ones, the field's own marked. The dialog opens in the
// numerator's field, its value selected; Return and Enter confirm
// (DialogSetUp), both fields taken as the caller reads them.
//
// The caller builds it without a parent and runs exec(); the dialog deletes
// itself when it closes. UI thread.

#include <QDialog>
#include <QList>

#include <memory>

namespace Ui {
class TimeSignatureSettingDialog;
}

namespace vynoa {

class NumberField;

class TimeSignatureSettingDialog : public QDialog {
    Q_OBJECT
public:
    explicit TimeSignatureSettingDialog(QWidget* parent = nullptr);
    ~TimeSignatureSettingDialog() override;

    // The numerator and the denominator once taken (which also rewrites
    // the field).
    int GetBeatX();
    int GetBeatY();

private:
    // The allowed denominators under the arrow button.
    void ShowDenominatorMenu();

    std::unique_ptr<::Ui::TimeSignatureSettingDialog> ui_;
    // The allowed denominators, smallest first; the first and the last also
    // bound what both fields accept.
    QList<int> denominators_;
    NumberField* numerator_ = nullptr;    // children of their fields
    NumberField* denominator_ = nullptr;
};

}  // namespace vynoa
