#pragma once
// The window system's close of the editor window that Qt would lose. Qt
// drops a close from the window system (the title bar's X: a
// WM_DELETE_WINDOW message on X11) of a window that a modal window blocks,
// without any event, and the busy overlay is modal: a click on X while a
// save or an open shows it, even in its last milliseconds before
// "工程保存成功", came to nothing. This watch sees the window system's
// message before Qt handles it and, on the next turn of the event loop,
// whether the close reached the window (the file flow tells it,
// `CloseArrived`). A close that did not, lost behind the overlay, is made
// again once the overlay has gone and the operation behind it has ended
// (the save marked saved), through the close the window itself runs (not
// QWidget::close, whose nested save prompt would let a later window-system
// close through and tear the window down), so it reaches the save prompt or
// the program's end. A close lost behind a dialog stays lost, as
// for any window a dialog blocks: the dialog is in front.
//
// X11 only; elsewhere (no atoms) it recognises nothing. Made by the file
// flow, its child. UI thread.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <functional>

class QWidget;

namespace vynoa {

class EditorCloseWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The X11 atoms of a window manager's close: the client message's type
    // (WM_PROTOCOLS) and its first value (WM_DELETE_WINDOW).
    struct Atoms {
        quint32 protocols = 0;
        quint32 delete_window = 0;
    };

    // Watches the window system's messages to `window` and the busy
    // overlay; `close` is what the window's close event runs. The atoms are
    // read from the X server when the program runs on X11.
    EditorCloseWatch(QWidget* window, std::function<void()> close, QObject* parent);
    ~EditorCloseWatch() override;

    // A close reached the window.
    void CloseArrived();
    // A window-system close was lost behind the overlay and waits for it to
    // go (or is about to be made again).
    bool IsWaiting() const { return watching_overlay_ || replay_due_; }

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

    // Zero (nothing recognised) where the program does not run on X11; tests
    // set them.
    Atoms atoms;

protected:
    // The overlay's hiding.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After Qt has handled a window-system close: lost or not, and by what.
    void Settle();
    // The lost close made again, unless a dialog is in front by now.
    void Replay();
    void StopWatchingOverlay();

    QWidget* window_;
    std::function<void()> close_;
    // A window-system close was seen and has not reached the window yet.
    bool asked_ = false;
    // Lost behind the overlay: its hiding is awaited.
    bool watching_overlay_ = false;
    // The overlay has gone: the close is made on the next turn.
    bool replay_due_ = false;
};

}  // namespace vynoa
