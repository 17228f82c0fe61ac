#pragma once
// Typed numbers: what a field may take (NumberRule), the one way a typed
// value is taken (TakeNumber) and the line edit that goes with them
// (NumberField). A field never changes what was typed without a word: a
// key that can make no number, or one past the field's length, is refused,
// a value outside the rule is mended and text that is no number gives the
// value shown before, and each time a toast names what the field takes
// ("数字调节范围为：30~400"); the field then shows the value it took.
// UI thread.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QLineEdit;
class QWidget;

namespace vynoa {

class NumberRule {
public:
    // A number from `min` to `max` with at most `decimals` decimals; one
    // outside is clamped.
    static NumberRule Range(double min, double max, int decimals = 0);
    // One of `allowed` (ascending); any other number becomes `replacement`,
    // or, without one, the allowed number nearest to it (of two as near, the
    // smaller).
    static NumberRule OneOf(QList<int> allowed, std::optional<int> replacement = std::nullopt);

    bool Allows(double value) const;
    // The value taken for `value`: itself when allowed.
    double Mend(double value) const;
    // The text a field shows for an allowed value (its decimals fixed).
    QString Format(double value) const;
    // What the user is told: "数字调节范围为：30~400" for a range (with the
    // decimals it takes), "只支持1、2、4、8、16哦~" for a list.
    QString Message() const;
    bool TakesNegative() const { return Lowest() < 0; }
    int Decimals() const { return decimals_; }
    // The characters of the longest value the rule allows, as Format
    // writes it ("400.0", "-6").
    int Width() const;
    // The number typed text holds; none for text that is no finite decimal
    // number ("", "-", ".", "1e3", "nan", letters). Blanks around it are
    // ignored.
    static std::optional<double> Read(const QString& text);

private:
    double Lowest() const;
    double Highest() const;

    double min_ = 0.0;
    double max_ = 0.0;
    int decimals_ = 0;
    QList<int> allowed_;
    std::optional<int> replacement_;
};

// Shows the rule's message as a toast.
void TellRule(const NumberRule& rule);

// The value typed `text` gives: the number it holds when the rule allows it;
// that number mended when it does not; `previous` when the text holds no
// number. The last two are told (TellRule).
double TakeNumber(const NumberRule& rule, const QString& text, double previous);

// A time signature typed as "numerator/denominator" (blanks allowed, as in
// the "##/##" fields): a numerator outside 1..32 clamped, a denominator
// other than 1, 2, 4, 8, 16 replaced by 4, a part that is no number taken
// from `previous`; told in one toast naming every part changed (the part's
// rule, or both ranges when both changed).
std::pair<int, int> TakeTimeSignature(const QString& text, std::pair<int, int> previous);

// Tells `message()` as a toast whenever `field` refuses a key: one its
// validator or input mask cannot take, or one past its length; but for the
// characters of `passed` (a mask's separator, typed where the field has
// already stepped over it). For a spin box's own line edit too.
void TellRefusedKeys(QLineEdit* field, std::function<QString()> message, const QString& passed = QString());

// The time-signature field typed after "自定义" ("##/##"): its refused keys
// told with what a work may hold, a "/" typed after two digits passed.
void TellRefusedTimeSignatureKeys(QLineEdit* field);

// Return and Enter in `field` only take its focus away, so that leaving the
// field normalises or commits what was typed: a shortcut on the standard
// key, child of the field and limited to it (none is added to a field that
// has one already: two would only be ambiguous). Nothing for a field of a
// dialog: there Return presses the dialog's default button (DialogSetUp),
// which reads the field.
void ReturnClearsFocus(QWidget* field);

// A line edit that takes numbers by a rule: what is typed stays as typed
// until the field loses the focus (to anything but a popup; a field nobody
// typed into since the program set its text takes nothing then) or its
// owner calls Take. Child of the field.
class NumberField : public QObject {
    Q_OBJECT
public:
    // Gives `field` a validator that lets through any text on the way to a
    // number of the rule's sign and decimals (C locale, no group
    // separators: as Read reads it back), at most the rule's Width in
    // characters, and the Return key above. A refused key is told.
    NumberField(QLineEdit* field, NumberRule rule);
    ~NumberField() override;

    // Shows a value of the program's, mended to the rule without a word.
    void Show(double value);
    // Takes what is typed (TakeNumber; the value shown before the typing is
    // `previous`), shows it and returns it. Taking it again changes nothing
    // and tells nothing, so an owner that reads the field when it loses the
    // focus calls Take itself, whichever event filter runs first.
    double Take();
    const NumberRule& Rule() const { return rule_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_;
    NumberRule rule_;
    // The value shown before the typing: what Show or Take last showed, or
    // what the field held (set by its owner) when it got the focus.
    double shown_ = 0.0;
};

}  // namespace vynoa
