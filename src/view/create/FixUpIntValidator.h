#pragma once
// An integer validator that mends what it cannot accept: when the field it
// guards is left (or read) holding text that is no whole number within the
// range, such as an empty field or a lone "-", the text becomes the value
// the owner chose to fall back to, written in decimal. The owner picks that
// value (the transpose field falls back to the value it opened with), so an
// emptied field never turns into a value the user did not ask for.

#include <QIntValidator>

namespace vynoa {

class FixUpIntValidator : public QIntValidator {
    Q_OBJECT
public:
    FixUpIntValidator(int bottom, int top, int fix_up_value, QObject* parent = nullptr);
    ~FixUpIntValidator() override;

    // Sets `input` to the fall-back value, whatever it held.
    void fixup(QString& input) const override;

    int FixUpValue() const { return fix_up_value_; }

private:
    int fix_up_value_;
};

}  // namespace vynoa
