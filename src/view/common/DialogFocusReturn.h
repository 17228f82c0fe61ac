#pragma once
// When a dialog closes, the keyboard focus goes back to the widget that had
// it when the dialog opened (a dialog opened from another dialog gives it
// back to that one), and its window is the active one again; when that
// widget is gone, its window gets the focus back wherever the window keeps
// it (the editor: its track view).
//
// The window system does not always do it. A modal window shown right
// after a dialog closes (the busy overlay of a save that the save dialog
// started) takes the activation the window system hands back to the editor,
// and closes again before it has it: the editor stays inactive, every
// shortcut of the window is dead and only a click brings it back. With no
// window manager (offscreen) nothing is given back at all.
//
// A dialog is a QDialog window (frameless ones too: the busy overlay, the
// notices). The focus is given back once the event loop has turned after
// the dialog closed, only when no window of the program is active by then,
// no modal window or popup is up and no other window opened meanwhile (a
// dialog whose answer opens the editor leaves the focus to it). It is given
// with Qt::ActiveWindowFocusReason, as a window's re-activation gives it.
//
// Install watches the whole application; start-up calls it once, the view
// tests' base too. UI thread only.

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

namespace vynoa {

class DialogFocusReturn : public QObject {
    Q_OBJECT
public:
    // Installs the one watcher on the application; nothing when it is
    // already.
    static void Install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DialogFocusReturn(QObject* parent);

    void DialogShown(QWidget* dialog);
    void DialogHidden(QWidget* dialog);
    // Gives the focus back if nothing else took it meanwhile.
    void GiveBack();

    struct Return {
        // Where the focus goes back to.
        QPointer<QWidget> focus;
        // The program had the activation when the dialog opened (or a
        // dialog closed before still owed it): closing it gives it back.
        bool owes = false;
    };
    // Per open dialog.
    QHash<QObject*, Return> returns_;
    // The widget that has the focus, or that should have it back once the
    // dialogs that closed are gone (never one inside a closed dialog).
    QPointer<QWidget> last_focus_;
    // The window activated last (not cleared when it is deactivated).
    QPointer<QWidget> last_active_;
    // A dialog that had the activation or the focus closed, and nothing has
    // had them since: the focus is owed to last_focus_.
    bool owed_ = false;
    bool give_back_queued_ = false;
};

}  // namespace vynoa
