#include "view/common/NumberField.h"

#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QStringList>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/Constants.h"
#include "view/common/VnToast.h"
#include "works/bean/WorkLimits.h"

namespace vynoa {

namespace {

// A time signature's denominator that is not allowed becomes this one.
constexpr int kReplacementDenominator = 4;

// Lets through any text on the way to a number of the rule's sign and
// decimals; Acceptable only for a number the rule allows.
class NumberValidator : public QValidator {
public:
    NumberValidator(const NumberRule& rule, QObject* parent) : QValidator(parent), rule_(rule) {
        QString pattern = rule.TakesNegative() ? QStringLiteral("-?\\d*") : QStringLiteral("\\d*");
        if (rule.Decimals() > 0) {
            pattern += QStringLiteral("(\\.\\d{0,%1})?").arg(rule.Decimals());
        }
        partial_ = QRegularExpression(QRegularExpression::anchoredPattern(pattern));
    }

    State validate(QString& input, int&) const override {
        if (!partial_.match(input).hasMatch()) {
            return Invalid;
        }
        const std::optional<double> value = NumberRule::Read(input);
        return value && rule_.Allows(*value) ? Acceptable : Intermediate;
    }

private:
    NumberRule rule_;
    QRegularExpression partial_;
};

// The text of the last key pressed in a field (a child of it).
class LastKeyText : public QObject {
public:
    explicit LastKeyText(QWidget* field) : QObject(field) { field->installEventFilter(this); }
    const QString& Text() const { return text_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            text_ = static_cast<QKeyEvent*>(event)->text();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString text_;
};

// TakeNumber without the telling: `*mended` says whether the value taken is
// other than the one typed.
double MendNumber(const NumberRule& rule, const QString& text, double previous, bool* mended) {
    const std::optional<double> value = NumberRule::Read(text);
    *mended = !value || !rule.Allows(*value);
    if (!*mended) {
        return *value;
    }
    return value ? rule.Mend(*value) : previous;
}

}  // namespace

// ---- NumberRule ----

NumberRule NumberRule::Range(double min, double max, int decimals) {
    NumberRule rule;
    rule.min_ = min;
    rule.max_ = max;
    rule.decimals_ = std::max(0, decimals);
    return rule;
}

NumberRule NumberRule::OneOf(QList<int> allowed, std::optional<int> replacement) {
    NumberRule rule;
    std::sort(allowed.begin(), allowed.end());
    rule.allowed_ = std::move(allowed);
    rule.replacement_ = replacement;
    return rule;
}

double NumberRule::Lowest() const {
    return allowed_.isEmpty() ? min_ : allowed_.first();
}

double NumberRule::Highest() const {
    return allowed_.isEmpty() ? max_ : allowed_.last();
}

bool NumberRule::Allows(double value) const {
    if (allowed_.isEmpty()) {
        return value >= min_ && value <= max_;
    }
    return value == std::trunc(value) && allowed_.contains(static_cast<int>(value));
}

double NumberRule::Mend(double value) const {
    if (Allows(value)) {
        return value;
    }
    if (allowed_.isEmpty()) {
        return std::clamp(std::isnan(value) ? min_ : value, min_, max_);
    }
    if (replacement_) {
        return *replacement_;
    }
    int best = allowed_.first();
    for (int entry : allowed_) {
        if (std::abs(entry - value) < std::abs(best - value)) {
            best = entry;
        }
    }
    return best;
}

QString NumberRule::Format(double value) const {
    return QString::number(value, 'f', allowed_.isEmpty() ? decimals_ : 0);
}

int NumberRule::Width() const {
    return static_cast<int>(std::max(Format(Lowest()).size(), Format(Highest()).size()));
}

QString NumberRule::Message() const {
    if (!allowed_.isEmpty()) {
        QStringList values;
        for (int entry : allowed_) {
            values << QString::number(entry);
        }
        return QStringLiteral("只支持%1哦~").arg(values.join(QStringLiteral("、")));
    }
    QString text = QStringLiteral("数字调节范围为：%1~%2").arg(QString::number(min_), QString::number(max_));
    if (decimals_ > 0) {
        text += QStringLiteral("，最多%1位小数").arg(decimals_);
    }
    return text;
}

std::optional<double> NumberRule::Read(const QString& text) {
    static const QRegularExpression number(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?(\\d+(\\.\\d*)?|\\.\\d+)")));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// ---- Taking a value ----

void TellRule(const NumberRule& rule) {
    VnToast::GetInstance()->ShowToast(VnToast::kInfo, rule.Message());
}

double TakeNumber(const NumberRule& rule, const QString& text, double previous) {
    bool mended = false;
    const double taken = MendNumber(rule, text, previous, &mended);
    if (mended) {
        TellRule(rule);
    }
    return taken;
}

std::pair<int, int> TakeTimeSignature(const QString& text, std::pair<int, int> previous) {
    static const NumberRule numerator =
        NumberRule::Range(WorkLimits::kMinBeatNumerator, WorkLimits::kMaxBeatNumerator);
    static const NumberRule denominator = NumberRule::OneOf(BEAT_DENOMINATORS, kReplacementDenominator);
    const QStringList parts = text.split(QLatin1Char('/'));
    bool numerator_mended = false;
    bool denominator_mended = false;
    const auto taken =
        std::make_pair(static_cast<int>(MendNumber(numerator, parts.value(0), previous.first, &numerator_mended)),
                       static_cast<int>(MendNumber(denominator, parts.value(1), previous.second, &denominator_mended)));
    // One toast, at once, for whatever was mended: two in a row would tell
    // the second part only once the first had gone.
    if (numerator_mended && denominator_mended) {
        VnToast::GetInstance()->ShowToast(VnToast::kInfo, WorkLimits::Text(WorkLimits::Breach::kTimeSignature));
    } else if (numerator_mended) {
        TellRule(numerator);
    } else if (denominator_mended) {
        TellRule(denominator);
    }
    return taken;
}

void TellRefusedKeys(QLineEdit* field, std::function<QString()> message, const QString& passed) {
    LastKeyText* last = passed.isEmpty() ? nullptr : new LastKeyText(field);
    QObject::connect(field, &QLineEdit::inputRejected, field, [message = std::move(message), last, passed] {
        if (last && !last->Text().isEmpty() && passed.contains(last->Text())) {
            return;
        }
        VnToast::GetInstance()->ShowToast(VnToast::kInfo, message());
    });
}

void TellRefusedTimeSignatureKeys(QLineEdit* field) {
    TellRefusedKeys(
        field, [] { return WorkLimits::Text(WorkLimits::Breach::kTimeSignature); }, QStringLiteral("/"));
}

void ReturnClearsFocus(QWidget* field) {
    if (qobject_cast<QDialog*>(field->window())) {
        return;
    }
    const QKeySequence key(QKeySequence::InsertParagraphSeparator);
    for (const QShortcut* shortcut : field->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) {
        if (shortcut->key() == key) {
            return;
        }
    }
    // Every binding of the standard key (Return and keypad Enter): a
    // QKeySequence made from it would hold only the first one.
    auto* shortcut = new QShortcut(QKeySequence::InsertParagraphSeparator, field);
    shortcut->setContext(Qt::WidgetShortcut);
    QObject::connect(shortcut, &QShortcut::activated, field, [field] { field->clearFocus(); });
}

// ---- NumberField ----

NumberField::NumberField(QLineEdit* field, NumberRule rule) : QObject(field), field_(field), rule_(std::move(rule)) {
    field_->setValidator(new NumberValidator(rule_, field_));
    field_->setMaxLength(rule_.Width());
    ReturnClearsFocus(field_);
    TellRefusedKeys(field_, [rule = rule_] { return rule.Message(); });
    field_->installEventFilter(this);
}

NumberField::~NumberField() = default;

void NumberField::Show(double value) {
    shown_ = rule_.Mend(value);
    field_->setText(rule_.Format(shown_));
}

double NumberField::Take() {
    const double taken = TakeNumber(rule_, field_->text(), shown_);
    Show(taken);
    return shown_;
}

bool NumberField::eventFilter(QObject* watched, QEvent* event) {
    // A field being destroyed is a QLineEdit no more (its QWidget part may
    // still send it a focus-out): nothing is taken then.
    if (watched != field_ || !qobject_cast<QLineEdit*>(watched)) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn) {
        if (const std::optional<double> value = NumberRule::Read(field_->text())) {
            shown_ = rule_.Mend(*value);
        }
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && field_->isModified()) {
        // A popup only borrows the focus: the typing goes on after it. A
        // field left as it was shown (a dialog opens with the focus in it)
        // has nothing typed to take.
        Take();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vynoa
