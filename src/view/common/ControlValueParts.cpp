/*
 * Makes a control's drag label and typing box on demand and filters what the box commits.
 * StartTyping and TypeOnKey record the opening text in opened, and the handler connected in Edit
 * compares a committed text with it before calling commit. Both children are held by QPointer, so
 * one already destroyed reads as null and is made anew when next asked for.
 */
#include "view/common/ControlValueParts.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include <utility>

#include "view/common/FocusClearLineEdit.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/WidgetValueIndicator.h"

namespace vynoa {

ControlValueParts::ControlValueParts(QWidget* control, QRect edit_geometry, NumberRule rule,
                                     std::function<void(const QString&)> commit)
    : control(control), edit_geometry(edit_geometry), rule(std::move(rule)), commit(std::move(commit)) {
    control->setFocusPolicy(Qt::TabFocus);
    KeyboardFocusStyle::TakeFocusFrame(control);
}

ControlValueParts::~ControlValueParts() {
    if (edit) {
        QObject::disconnect(edit, nullptr, control, nullptr);
    }
}

WidgetValueIndicator* ControlValueParts::Indicator() {
    if (!indicator) {
        indicator = new WidgetValueIndicator(control);
    }
    return indicator;
}

FocusClearLineEdit* ControlValueParts::Edit() {
    if (!edit) {
        edit = new FocusClearLineEdit(control);
        edit->setGeometry(edit_geometry);
        edit->hide();
        // Its filter takes the text before the box commits it on focus out.
        new NumberField(edit, rule);
        QObject::connect(edit, &FocusClearLineEdit::CommitValue, control, [this](const QString& text) {
            // The lambda reads opened when the box commits, so a single connection serves later
            // openings too. The values are compared as text, not as numbers.
            if (text == opened) {
                HideEdit();
                return;
            }
            commit(text);
        });
    }
    return edit;
}

void ControlValueParts::StartTyping(double value) {
    // Mended first, so the text compared later is one the rule itself would write.
    opened = rule.Format(rule.Mend(value));
    Edit()->StartTyping(opened);
}

bool ControlValueParts::TypeOnKey(const QKeyEvent& key, double value) {
    if (!key.matches(QKeySequence::InsertParagraphSeparator)) {
        return false;
    }
    opened = rule.Format(rule.Mend(value));
    Edit()->StartTyping(opened, control);
    return true;
}

void ControlValueParts::HideIndicator() {
    if (indicator) {
        indicator->hide();
    }
}

void ControlValueParts::HideEdit() {
    if (edit) {
        edit->hide();
    }
}

}  // namespace vynoa
