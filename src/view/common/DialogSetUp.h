#pragma once
// The one set-up of every dialog of the program: how it stands on screen,
// its title, its close button, its keys and where its focus opens. A dialog
// builds its form, then, at the end of its constructor:
//
//     DialogSetUp::Apply(this, FramelessWindowKind::kWindow)
//         ->Title(ui_->label_5)
//         ->Close(ui_->close_bt)
//         ->Default(ui_->post_bt)
//         ->FirstFocus(ui_->bpm_et_);
//
// What every dialog then has:
// - Frameless, deleted once closed (SetUpFramelessWindow), or the platform's
//   frame for the developers' dialogs (ApplyFramed).
// - Inside its screen's free area as it shows and while it is up, the screen
//   changing under it (WindowScreenFit).
// - Title: the window title is the title bar's text (NameWindowAfterTitle;
//   a dialog that changes that text calls it again).
// - Close: the title bar's close button has the one look
//   (SetUpTitleCloseButton), rejects, answers Return while it has the focus
//   and is the last stop Tab reaches from where the focus opens (Backtab
//   the first): it never has the focus when the dialog opens.
// - Default: Return and keypad Enter press it ("确认", "应用", or the close
//   button "关闭" of a dialog that only shows something) wherever the focus
//   takes no Return of its own: a field, a check box, a radio button, a
//   list. A focused push button (a link-like one too) answers Return
//   itself, as Space.
// - A text field of many lines keeps Return for its line breaks: Tab and
//   Backtab leave it, Ctrl+Tab writes a tab, Ctrl+Return (and Ctrl+keypad
//   Enter) press the default button.
// - FirstFocus: the dialog opens with the focus there, the text of a field
//   selected, so that typing replaces it. Without one: where the dialog's
//   own code put the focus before it was shown (a list's first row), else on
//   the default button; a dialog whose default is its close button opens
//   with the focus on its body (no control framed), where Return closes it
//   and Tab goes on to its first control.
// - OpensUnasked: the program opens the dialog by itself (a question at
//   start, a notice of the server), not as the answer to a click: its first
//   focus shows the keyboard's frame whichever input was used last, so that
//   the user sees what Return answers. Said by the one who opens it, before
//   it is shown.
// The Tab order, the buttons' Return and the first focus are settled when
// the dialog is first shown, so that rows added after the constructor
// count. UI thread only.

#include <QObject>
#include <QPointer>

#include "view/common/FramelessWindow.h"

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace vynoa {

class DialogSetUp : public QObject {
    Q_OBJECT
public:
    // Sets `dialog` up as a frameless window of `kind`; the set-up is a
    // child of the dialog.
    static DialogSetUp* Apply(QDialog* dialog, FramelessWindowKind kind);
    // The same with the platform's frame (not deleted when closed).
    static DialogSetUp* ApplyFramed(QDialog* dialog);

    DialogSetUp* Title(QLabel* title);
    DialogSetUp* Close(QPushButton* close);
    // Also later, when the dialog's default changes (the tab shown).
    DialogSetUp* Default(QPushButton* button);
    DialogSetUp* FirstFocus(QWidget* widget);
    DialogSetUp* OpensUnasked();

    // The set-up of `dialog`, if it has one.
    static DialogSetUp* Of(const QDialog* dialog);
    QPushButton* DefaultButton() const { return default_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogSetUp(QDialog* dialog);

    // On the first show.
    void PrepareKeys();
    // Where the focus opens; null for the body.
    QWidget* FirstFocusTarget() const;
    void GiveFirstFocus(QWidget* target);
    // Ctrl+Tab and Ctrl+Return in a text field of many lines.
    bool TextFieldKey(QObject* field, QEvent* event);

    QDialog* dialog_;
    QPointer<QPushButton> close_;
    QPointer<QPushButton> default_;
    QPointer<QWidget> first_focus_;
    bool prepared_ = false;
    bool unasked_ = false;
};

}  // namespace vynoa
