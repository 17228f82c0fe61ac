#pragma once
// The busy state of one window and its overlay: a child of the window that
// covers it whole and takes its input (clicks, keys, shortcuts, drops), with
// eight dots circling in a dark 150 x 150 box in its middle, shown while a
// longer operation of that window runs. Other windows stay usable.
//
// While busy, the window's own close waits: a close that reaches the window
// (the title bar's X, Alt+F4, the taskbar, a logout: whatever sent it, on
// any window system) is refused and carried out once the operation has
// ended (HideLoading), on the next turn of the event loop, after the
// operation's own ending. The overlay gives up after a time limit (15 s), so
// that an operation that never reports its end cannot leave the window
// blocked; a close waiting then is carried out too: an owner whose
// operation may outlast the limit keeps its own guard behind its close.
//
// The window's floating docks are windows of their own: while the window is
// busy each of them is covered too (their own overlays follow this one's).
//
// Every close that reaches a busy window and every deferred close carried
// out is written to the log. UI thread only.

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QTimer;

namespace vynoa {

class VNLoading : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDotCount = 8;
    static constexpr int kSide = 150;

    // The overlay of the window `widget` is in, made on first use as that
    // window's child; null without a widget.
    static VNLoading* Of(QWidget* widget);
    // The window's overlay if it has one, else null.
    static VNLoading* Find(const QWidget* widget);
    // Whether the overlay of any window of the program is on screen.
    static bool AnyShown();
    // The overlay of a window of the program that is busy (shown, or to come
    // up with its window), else null.
    static VNLoading* AnyBusy();
    // Every overlay hidden, deferred closes dropped (tests' clean-up).
    static void HideAll();

    // The overlay of `window` (a window: a widget without parent); the
    // window owns it. The program uses Of.
    explicit VNLoading(QWidget* window);

    // Covers the window, takes its input and starts the animation and the
    // time limit. Does nothing while it is shown: in particular the limit is
    // not restarted. On a window not shown yet it comes up with the window.
    void ShowLoading();
    // The operation has ended: stops the timers, uncovers the window (the
    // keyboard focus goes back where it was) and carries out a close that
    // waited.
    void HideLoading();
    bool IsBusy() const { return busy_; }
    // One animation step: the dots' sizes move one place clockwise.
    void NextFrame();

    // What carries out a close that waited: by default the window's close.
    // A window whose close event never closes it gives the road its close
    // event takes.
    void SetCloseReplay(std::function<void()> replay) { replay_ = std::move(replay); }
    // A close reached the window while busy and waits for the end.
    bool HoldsClose() const { return close_waiting_; }

    // One line of the program's log (written also when Qt's own messages are
    // off) on where a close of `window` went: "close of <window>: <what>".
    static void LogClose(const QWidget* window, const QString& what);

    // The radius of each dot, in the order of the dot centres.
    const std::array<int, kDotCount>& DotRadii() const { return dot_radii_; }
    // The box with the dots, in the overlay's coordinates.
    QRect BoxRect() const;
    // How long the overlay may stay (15 s). Tests shorten it.
    void SetLimitMs(int msec) { limit_ms_ = msec; }

signals:
    // The window is no longer busy (the operation ended or the limit came);
    // a close that waited is carried out after this.
    void SnIdle();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void End(const char* why);
    void CoverFloatingDocks();
    void ReplayClose();

    QWidget* window_;
    std::array<QColor, kDotCount> dot_colors_;
    std::array<QPoint, kDotCount> dot_centers_;
    int ring_radius_ = 30;
    int dot_inset_ = 5;
    std::array<int, kDotCount> dot_radii_;
    QTimer* frame_timer_;
    QTimer* limit_timer_;
    int limit_ms_ = 15000;
    bool busy_ = false;
    bool close_waiting_ = false;
    std::function<void()> replay_;
    // Where the keyboard focus was before the overlay took it.
    QPointer<QWidget> focus_before_;
    // The overlays of the window's floating docks, shown with this one.
    std::vector<QPointer<VNLoading>> followers_;
};

}  // namespace vynoa
