#pragma once
// "升降调": asks for the transposition of an audio pattern in whole
// semitones, -6 to 6. The field is typed into or filled from a list of the
// thirteen values (6 down to -6) opened by the arrow button, 222 pixels above
// the pointer. The dialog writes nothing: "确认" emits notifyToneChange with
// the field's value when it differs from the value the dialog was opened
// with, then accepts; "取消", the close button and Escape reject.
//
// The field is a NumberField: when it loses the focus, and on "确认" before
// it is read, what was typed is taken: a number out of range is clamped to
// -6..6, text that is no number (empty, a lone "-") gives the value shown
// before (at first the opening value), each with a toast naming the range.
// The dialog opens in the field, its value selected; Return and Enter
// confirm (DialogSetUp).
//
// The caller builds it without a parent, connects notifyToneChange and runs
// exec(); the dialog deletes itself when it closes. UI thread.

#include <QDialog>

#include <memory>

namespace Ui {
class RisingFallingToneDialog;
}

namespace vynoa {

class NumberField;

class RisingFallingToneDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinTone = -6;
    static constexpr int kMaxTone = 6;

    RisingFallingToneDialog(int tone, QWidget* parent = nullptr);
    ~RisingFallingToneDialog() override;

signals:
    void notifyToneChange(int tone);

private slots:
    // The value list under the arrow button.
    void toneSelClick();

private:
    // "确认": the field taken; emits when the value changed.
    void Confirm();
    // The field's value as a whole number, 0 when it is none.
    int FieldValue() const;

    const int tone_;
    std::unique_ptr<::Ui::RisingFallingToneDialog> ui_;
    NumberField* field_ = nullptr;  // child of the field
};

}  // namespace vynoa
