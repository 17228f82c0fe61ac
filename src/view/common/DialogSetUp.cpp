#include "view/common/DialogSetUp.h"

#include <QAbstractSpinBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "view/common/ButtonKeys.h"
#include "view/common/KeyboardFocusStyle.h"
#include "view/common/WindowScreenFit.h"

namespace vynoa {

namespace {

constexpr char kTab[] = "\t";

bool IsReturn(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Ctrl alone (keypad Enter adds the keypad flag).
bool WithCtrlOnly(const QKeyEvent* key) {
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool TakesFocus(const QWidget* widget, const QWidget* window) {
    return widget->isEnabled() && widget->isVisibleTo(window) && widget->focusPolicy() != Qt::NoFocus;
}

// The text of `widget` selected, so that typing replaces it.
void SelectText(QWidget* widget) {
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->selectAll();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
        spin->selectAll();
    } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
        text->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->selectAll();
    }
}

}  // namespace

DialogSetUp::DialogSetUp(QDialog* dialog) : QObject(dialog), dialog_(dialog) {
    setObjectName(QStringLiteral("dialog_set_up"));
    dialog_->installEventFilter(this);
    // Inside its screen's free area as it shows, and again while it is up
    // whenever the screen changes under it.
    (new WindowScreenFit(dialog))->FitEachShow();
}

DialogSetUp* DialogSetUp::Apply(QDialog* dialog, FramelessWindowKind kind) {
    SetUpFramelessWindow(dialog, kind);
    return new DialogSetUp(dialog);
}

DialogSetUp* DialogSetUp::ApplyFramed(QDialog* dialog) {
    return new DialogSetUp(dialog);
}

DialogSetUp* DialogSetUp::Of(const QDialog* dialog) {
    return dialog->findChild<DialogSetUp*>(QString(), Qt::FindDirectChildrenOnly);
}

DialogSetUp* DialogSetUp::Title(QLabel* title) {
    NameWindowAfterTitle(title);
    return this;
}

DialogSetUp* DialogSetUp::Close(QPushButton* close) {
    close_ = close;
    SetUpTitleCloseButton(close);
    ReturnClicks(close);
    connect(close, &QPushButton::clicked, dialog_, &QDialog::reject);
    if (default_ == close) {
        close->setDefault(true);
    }
    return this;
}

DialogSetUp* DialogSetUp::Default(QPushButton* button) {
    default_ = button;
    button->setDefault(true);
    return this;
}

DialogSetUp* DialogSetUp::OpensUnasked() {
    unasked_ = true;
    if (prepared_ && dialog_->focusWidget()) {
        KeyboardFocusStyle::ShowFocusAsKeyboards(dialog_->focusWidget());
    }
    return this;
}

DialogSetUp* DialogSetUp::FirstFocus(QWidget* widget) {
    first_focus_ = widget;
    return this;
}

bool DialogSetUp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dialog_) {
        // Sent while the dialog becomes visible, before it is activated and
        // before QDialog looks for a default of its own.
        if (event->type() == QEvent::Show && !prepared_) {
            prepared_ = true;
            PrepareKeys();
        }
        return false;
    }
    return TextFieldKey(watched, event);
}

void DialogSetUp::PrepareKeys() {
    for (QPushButton* button : dialog_->findChildren<QPushButton*>()) {
        // Not those of a window of its own inside the dialog (the export's
        // progress).
        if (button->window() != dialog_) {
            continue;
        }
        // No button becomes the default by taking the focus (the platform
        // style would draw it as the default then): the default stays the
        // dialog's, and a focused button takes Return as Space.
        button->setAutoDefault(false);
        if (button != default_) {
            ReturnClicks(button);
        }
    }
    const auto text_fields = [this](auto* field) {
        if (field->window() == dialog_) {
            field->setTabChangesFocus(true);
            field->installEventFilter(this);
        }
    };
    for (QTextEdit* field : dialog_->findChildren<QTextEdit*>()) {
        text_fields(field);
    }
    for (QPlainTextEdit* field : dialog_->findChildren<QPlainTextEdit*>()) {
        text_fields(field);
    }
    QWidget* target = FirstFocusTarget();
    // Last in the walk that Tab makes from where the focus opens (the
    // chain runs round: just before the first focus, or last from the
    // window when the body has it), rows added after the constructor
    // included.
    if (close_) {
        PutLastInTabOrder(close_, target);
    }
    GiveFirstFocus(target);
}

QWidget* DialogSetUp::FirstFocusTarget() const {
    if (first_focus_ && TakesFocus(first_focus_, dialog_)) {
        return first_focus_;
    }
    if (QWidget* own = dialog_->focusWidget(); own && own != dialog_ && own != close_ && TakesFocus(own, dialog_)) {
        return own;
    }
    if (default_ && default_ != close_ && TakesFocus(default_, dialog_)) {
        return default_;
    }
    return nullptr;
}

void DialogSetUp::GiveFirstFocus(QWidget* target) {
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
        SelectText(target);
        if (unasked_) {
            KeyboardFocusStyle::ShowFocusAsKeyboards(target);
        }
        return;
    }
    // The body: no control has the focus; Return gives the default, Tab the
    // first control. A click on the body may take the focus too (QDialog
    // would otherwise move a focus on a window that takes none to its
    // default button).
    if (dialog_->focusPolicy() == Qt::NoFocus) {
        dialog_->setFocusPolicy(Qt::ClickFocus);
    }
    dialog_->setFocus(Qt::OtherFocusReason);
}

bool DialogSetUp::TextFieldKey(QObject* field, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab && WithCtrlOnly(key);
    const bool confirm = IsReturn(key) && WithCtrlOnly(key);
    if (!tab && !confirm) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The field's key, not a shortcut's.
        event->accept();
        return true;
    }
    if (tab) {
        if (auto* text = qobject_cast<QTextEdit*>(field)) {
            text->insertPlainText(QLatin1String(kTab));
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
            plain->insertPlainText(QLatin1String(kTab));
        }
    } else if (default_ && default_->isEnabled() && default_->isVisible()) {
        default_->click();
    }
    return true;
}

}  // namespace vynoa
