/*
 * Turns each way of ending the typing into a loss of focus, so that focusOutEvent is the one place
 * the text is reported. focusInEvent puts the box on the application as an event filter and
 * focusOutEvent takes it off again, with `watching` telling which state holds. Apart from the
 * constructor, nothing in the class hides the box.
 */
#include "view/common/FocusClearLineEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeySequence>
#include <QShortcut>

namespace vynoa {

FocusClearLineEdit::FocusClearLineEdit(QWidget* parent) : QLineEdit(parent) {
    setContextMenuPolicy(Qt::NoContextMenu);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral(
        "background-color: #55BEF0;color: white;font-size:10px;border:1px solid #3C87AA;border-radius:0px;"));
    auto* enter = new QShortcut(QKeySequence::InsertParagraphSeparator, this);
    enter->setContext(Qt::WidgetShortcut);
    connect(enter, &QShortcut::activated, this, [this] {
        // The pointer is null once its widget is destroyed, and a hidden widget would not take the
        // focus from this box, so both cases just drop it.
        if (focus_after && focus_after->isVisible()) {
            focus_after->setFocus(Qt::OtherFocusReason);
        } else {
            clearFocus();
        }
    });
    hide();
}

FocusClearLineEdit::~FocusClearLineEdit() {
    if (watching) {
        qApp->removeEventFilter(this);
    }
}

void FocusClearLineEdit::StartTyping(const QString& text, QWidget* focus_after) {
    // Set on each call, so a call without a target forgets the previous one.
    this->focus_after = focus_after;
    setText(text);
    show();
    raise();
    selectAll();
    setFocus(Qt::MouseFocusReason);
}

void FocusClearLineEdit::focusInEvent(QFocusEvent* event) {
    if (!watching) {
        qApp->installEventFilter(this);
        watching = true;
    }
    QLineEdit::focusInEvent(event);
}

void FocusClearLineEdit::focusOutEvent(QFocusEvent* event) {
    if (watching) {
        qApp->removeEventFilter(this);
        watching = false;
    }
    QLineEdit::focusOutEvent(event);
    // Sent last, when the filter is already off.
    emit CommitValue(text());
}

bool FocusClearLineEdit::eventFilter(QObject* watched, QEvent* event) {
    // A press reaches the window first and then the widget under the
    // pointer; only the widget tells whether it was this box.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        if (target != this && !isAncestorOf(target) && hasFocus()) {
            // focusOutEvent runs inside this call, so the text is reported before the pressed
            // widget handles the press.
            clearFocus();
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

}  // namespace vynoa
