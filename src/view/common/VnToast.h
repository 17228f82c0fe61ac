#pragma once
// The program's one notification popup: a short message with an information,
// success or error icon, low in the middle of the main window, above a modal
// dialog that runs (it takes no activation from it). It fades in, stays,
// fades out; messages that arrive meanwhile wait in arrival order, and a
// text already waiting or on screen is dropped. UI thread only.
//
// The window system keeps a window above the one it belongs to (its
// transient parent), and reads which one that is when the window is shown:
// the toast belongs to the modal dialog that runs, else to the window it is
// placed over (ScreenUtil). While a message is on screen it follows them:
// when that window closes, hides or is deleted, or the window the user
// works in changes (a dialog opens or closes), it is shown again belonging
// to the right one; when the window it is placed over moves, is resized or
// comes on screen, it moves with it.

#include <QFontMetrics>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QTimer;

namespace Ui {
class VnToast;
}

namespace vynoa {

class VnToast : public QWidget {
    Q_OBJECT
public:
    // Message types: 0 and 1 information, 2 success, 3 error; any other
    // value shows no icon.
    enum Type { kInfo = 0, kNotice = 1, kSuccess = 2, kError = 3 };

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
    // How long a message stays, from the start of its fade-in. Tests shorten it.
    void SetShowTime(int msec) { show_time_ = msec; }

signals:
    // Stops every running fade; a stopped fade does not run its end action.
    void releaseAnim();

public slots:
    // Fades the current message out, then shows the next one.
    void dismiss();

    // The window the message on screen belongs to (see above), or null.
    QWidget* WindowAbove() const { return above_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kFadeMs = 200;

    // The modal dialog that runs, else the placement window; only one that
    // is on screen.
    static QWidget* WindowToBelongTo();
    // Low in the middle of the placement window, which is followed.
    void Place();
    // Belongs to WindowToBelongTo, before it is shown.
    void Attach();
    // A message on screen: placed again, and shown again belonging to
    // another window when the one it belongs to has changed.
    void FollowWindows();
    // `slot` watches `widget` (its events, its deletion) instead of what it
    // watched.
    void Watch(QPointer<QWidget>& slot, QWidget* widget);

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
    // The window the toast is placed over, and the one it belongs to.
    QPointer<QWidget> placed_over_;
    QPointer<QWidget> above_;
    int show_time_ = 2000;
    int max_text_width_ = 480;
};

}  // namespace vynoa
