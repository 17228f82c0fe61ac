#pragma once
// The program's one notification popup: a short message with an information,
// success or error icon, low in the middle of the window it speaks about. It
// fades in, stays, fades out; messages that arrive meanwhile wait in arrival
// order, and a text already waiting or on screen is dropped. UI thread only.
//
// The toast is a child of that window (the modal dialog that runs when it
// is wide enough to hold the message, else the main window toasts go over,
// ScreenUtil), not a window of its own: it moves, hides and stacks with the
// window and takes no activation. While a message is on screen it follows:
// when the window it is in hides or goes, or a dialog opens or closes, it
// moves into the window the message now belongs to. Only while no window
// exists at all is it a frameless window of its own.

#include <QFontMetrics>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QTimer;

namespace Ui {
class VnToast;
}

namespace vynoa {

class VnToast : public QWidget {
    Q_OBJECT
public:
    // Message types: 0 and 1 information, 2 success, 3 error; any other
    // value shows no icon. A message that carries a reason or a path (a
    // failure with its cause, a work opened without its file) adds
    // kUntilClosed to its type: it stays until the user closes it.
    enum Type { kInfo = 0, kNotice = 1, kSuccess = 2, kError = 3 };
    static constexpr int kUntilClosed = 0x100;

    // A waiting message. Two items are equal when their texts are, whatever
    // their types: the first one queued wins.
    struct ToastItem {
        ToastItem(int type, const QString& message) : type(type), message(message) {}
        bool operator==(const ToastItem& other) const { return message == other.message; }

        int type;
        QString message;
    };

    // The process-wide toast: made by the first call (start-up makes it
    // before any view), no parent, never deleted before the process ends.
    static VnToast* GetInstance();

    // The program uses GetInstance; tests may build toasts of their own.
    VnToast();
    ~VnToast() override;

    // Shows the message now, or queues it while another one is on screen. A
    // null or empty text is dropped.
    void ShowToast(int type, const QString& text);
    // Ends the current message without a fade and closes the window (the
    // quit sequences). The queue is kept.
    void CloseToast();

    // A message is on screen, fades included.
    bool IsShowing() const { return showing_; }
    // The message on screen stays until the user closes it.
    bool IsLasting() const { return showing_ && lasting_; }
    // How long a message stays, from the start of its fade-in. Tests shorten it.
    void SetShowTime(int msec) { show_time_ = msec; }

signals:
    // Stops every running fade; a stopped fade does not run its end action.
    void releaseAnim();

public slots:
    // Fades the current message out, then shows the next one.
    void dismiss();

    // The window the toast is in (see above), or null.
    QWidget* WindowAbove() const { return parentWidget(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kFadeMs = 200;

    // The modal dialog that runs when it can hold a toast `width` wide, else
    // the placement window; null without one.
    static QWidget* WindowToBelongTo(int width);
    // Low in the middle of the window it is in (of the screen without one).
    void Place();
    // Becomes a child of WindowToBelongTo (hidden: the caller shows it).
    void Attach();
    // A message on screen: moved into the window it belongs to now.
    void FollowWindows();
    // The window it is in goes: the toast leaves it first.
    void LeaveWindow();

    void OnClose();
    // False when the text has nothing to show: the caller moves on.
    bool ShowNow(int type, const QString& text);
    void ShowNext();
    void FadeIn();
    const QPixmap& IconFor(int type) const;
    // Builds the form and the message font once, before the first message.
    void EnsureForm();

    // The form class lives outside the namespace: named from the global one,
    // so a vynoa::Ui declared by another header cannot hide it.
    // Null until the first message (EnsureForm).
    std::unique_ptr<::Ui::VnToast> ui_;
    QTimer* timer_;
    QList<ToastItem> queue_;
    // Drawn by the first IconFor.
    mutable bool icons_drawn_ = false;
    mutable QPixmap info_pixmap_;
    mutable QPixmap right_pixmap_;
    mutable QPixmap error_pixmap_;
    QPixmap no_pixmap_;
    std::optional<QFontMetrics> metrics_;
    bool showing_ = false;
    bool lasting_ = false;
    // CloseToast closed it: nothing shows it again.
    bool closed_ = false;
    // Made in the window the toast is in just before the toast, so the
    // window deletes it first (LeaveWindow).
    QPointer<QObject> guard_;
    QGraphicsOpacityEffect* opacity_;
    int show_time_ = 2000;
    int max_text_width_ = 480;
};

}  // namespace vynoa
