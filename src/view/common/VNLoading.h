#pragma once
// The busy state of one window and its overlay: a child of the window that
// covers it whole and takes its input (clicks, keys, shortcuts, drops), with
// eight dots circling in a dark 150 x 150 box in its middle (wider and taller
// while it names an operation and offers a way out), shown while a longer
// operation of that window runs. Other windows stay usable.
//
// Two kinds of operation keep a window busy:
// - a wait that holds no work (a list or an account from the network):
//   ShowLoading, then HideLoading when it answers. It ends at the time limit
//   (15 s) at the latest, so that a reply that never comes cannot leave the
//   window blocked;
// - an operation that holds the window's work (an open, a save, a restore):
//   a WorkHold from HoldForWork, released when the operation answers
//   (success, failure, or overtaken by a later open). The limit never ends
//   it: an edit let in while it runs would be dropped by its answer. Past
//   the limit the box says that it is still working (kStillWorking).
//
// W: a wait is up; H: a hold lives; L: the limit has passed while held.
//
//   state     | ShowLoading        | HoldForWork | HideLoading | last hold released | the limit    | a close
//   idle      | W: covered, limit  | H: covered, | stops the   | -                  | -            | goes through
//             | starts             | limit starts| timers      |                    |              |
//   W         | nothing (the limit | W+H         | idle        | -                  | idle         | waits
//             | is not restarted)  |             |             |                    |              |
//   H         | W+H                | H           | nothing     | idle               | H+L: notice  | see below
//   W+H       | nothing            | W+H         | H           | W                  | H+L          | see below
//   H+L       | W+H+L, the limit   | H+L         | nothing     | idle               | -            | see below
//             | runs for the wait  |             |             |                    |              |
//   W+H+L     | nothing            | W+H+L       | H+L         | W (its limit runs) | H+L          | see below
//
// A way out. An operation that holds the work names itself (Operation: "正在
// 打开：<file>") and says whether it may be given up. Once the box says that
// it is still working, it names the operation and offers a way out, a button
// under the text: an open is given up ("放弃打开": the window comes back as it
// was, its late answer dropped); an operation that cannot be given up (a
// save) offers the program's end ("立即退出": the edits go to the next start's
// recovery, as at a quit signal, AppLifecycle::QuitKeepingEdits).
//
// A close that reaches the busy window (the title bar's X, Alt+F4, the
// taskbar, a logout: whatever sent it, on any window system) is never
// swallowed without a word:
// - when every operation held can be given up (opens), they are given up
//   and the close goes on to the window: a close stays a close, it never
//   turns into the open;
// - else the close waits, and the box says for what ("保存完成后将关闭窗口")
//   and asks: "立即退出" or "继续等待" (the desktop's own answer to a window
//   that does not respond). Waiting, the close is carried out once the
//   window is idle again (an open begun meanwhile is given up for it); the
//   way out stays offered meanwhile. Once the end was chosen the close is
//   not carried out besides;
// - during a wait that holds no work alone, the close waits for it (at most
//   the limit) and the box says so.
//
// The cover takes the keyboard focus as a menu does, borrowed
// (IsFocusBorrowed): the widget that had it keeps its role meanwhile. Tab
// goes to the box's buttons when it shows some, Escape on them waits.
// Leaving for idle uncovers the window (the keyboard focus goes back where it
// was), emits SnIdle and carries out a close that waited, on the next turn of
// the event loop, after the operation's own ending.
//
// The cover paints nothing and is shown without a repaint of the window;
// the box is a small opaque child of the window above it, painted over a
// copy of what the window shows beneath it (taken when the box is placed:
// shown, resized, or grown to hold its text and buttons). Each animation
// frame repaints the box alone: the window beneath is not painted again,
// whatever it holds.
//
// The window's floating docks are windows of their own: while the window is
// busy each of them is covered too (their own overlays follow this one's;
// a dock's close goes through: hiding it loses nothing).
//
// Every close that reaches a busy window, every deferred close carried out,
// every way out taken and every operation still held past the limit is
// written to the log. UI thread only.

#include <QColor>
#include <QElapsedTimer>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QPushButton;
class QTimer;

namespace vynoa {

class BusyBox;

class VNLoading : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDotCount = 8;
    static constexpr int kSide = 150;
    // What the box says once an operation holding the work has outlasted the
    // limit.
    static const QString& StillWorkingText();

    // An operation that holds the window's work, as the box names it and
    // the way out it offers.
    struct Operation {
        // What it does, a verb ("打开", "保存", "恢复"); empty: not named.
        QString verb;
        // What it does it to: the file's name (or the work's).
        QString subject;
        // Gives the operation up: the window as it was before it, its late
        // answer dropped (an open); it releases the operation's hold. Empty
        // for one that cannot be given up (a save): the way out is the
        // program's end, the edits left to the next start's recovery.
        std::function<void()> give_up;
    };
    // The texts of the box and its buttons.
    // "正在<verb>：<subject>" (without a subject "正在<verb>…").
    static QString DoingText(const Operation& operation);
    // "<verb>完成后将关闭窗口" ("操作完成后将关闭窗口" for an operation not named).
    static QString CloseWaitsText(const QString& verb);
    // The way out: "放弃<verb>" for one that can be given up, else "立即退出".
    static QString WayOutText(const Operation& operation);
    static inline const QString kEndNowText = QStringLiteral("立即退出");
    // What ending now leaves.
    static inline const QString kEndNowLeavesText = QStringLiteral("立即退出后，未保存的修改将在下次启动时恢复");
    static inline const QString kKeepWaitingText = QStringLiteral("继续等待");
    // What the box says once the program's end was chosen.
    static inline const QString kEndingText = QStringLiteral("正在退出…");

    // An operation that holds the window's work keeps the window busy while
    // its hold lives: Release when the operation has answered (or let it
    // go). Moved, never copied; a hold given a new one releases the old one
    // after the new one is taken, so the window stays covered between two
    // operations that follow each other.
    class WorkHold {
    public:
        WorkHold() = default;
        WorkHold(WorkHold&& other) noexcept;
        WorkHold& operator=(WorkHold&& other) noexcept;
        WorkHold(const WorkHold&) = delete;
        WorkHold& operator=(const WorkHold&) = delete;
        ~WorkHold();
        void Release();
        bool IsHeld() const;

    private:
        friend class VNLoading;
        WorkHold(VNLoading* overlay, quint64 id);
        QPointer<VNLoading> overlay_;
        quint64 id_ = 0;
    };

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
    // Every overlay hidden, its waits and holds dropped, deferred closes
    // dropped (tests' clean-up).
    static void HideAll();

    // The overlay of `window` (a window: a widget without parent); the
    // window owns it. The program uses Of.
    explicit VNLoading(QWidget* window);
    ~VNLoading() override;

    // A wait that holds no work: covers the window, takes its input and
    // starts the animation and the time limit. Does nothing while a wait is
    // up: in particular the limit is not restarted. On a window not shown
    // yet it comes up with the window.
    void ShowLoading();
    // The wait has answered (or the window is done with waiting): the window
    // is uncovered unless an operation holding its work still runs.
    void HideLoading();
    // An operation holding the window's work begins: the window is covered
    // until the hold is released, past the limit too. `operation` names it
    // and says whether it may be given up.
    [[nodiscard]] WorkHold HoldForWork(Operation operation = {});
    bool IsBusy() const { return waiting_ || !holds_.isEmpty(); }
    // An operation holding the work keeps the window busy.
    bool IsHeld() const { return !holds_.isEmpty(); }
    // What the box says under its dots, one line each: StillWorkingText once
    // an operation holding the work has outlasted the limit; then, past the
    // limit or while a close waits, what the operation does (DoingText),
    // that the close waits for it (CloseWaitsText) and, while the close asks,
    // what ending now leaves (kEndNowLeavesText); kEndingText alone once the
    // end was chosen. Empty when it says nothing. Also the cover's accessible
    // description.
    QStringList NoticeLines() const;
    QString Notice() const { return NoticeLines().join(QLatin1Char('\n')); }
    // The box offers a way out now (its button shows).
    bool OffersWayOut() const;
    // A close waits and asks (its "继续等待" shows).
    bool AsksAboutClose() const { return asking_; }
    // The way out, as its button takes it: the latest operation given up,
    // or the program's end.
    void TakeWayOut();
    // "继续等待": the close keeps waiting, the question goes.
    void KeepWaiting();
    // One animation step: the dots' sizes move one place clockwise.
    void NextFrame();

    // What carries out a close that waited: by default the window's close.
    // A window whose close event never closes it gives the road its close
    // event takes.
    void SetCloseReplay(std::function<void()> replay) { replay_ = std::move(replay); }
    // A close reached the window while busy and waits for the end.
    bool HoldsClose() const { return close_waiting_; }
    // The box's buttons: the way out ("busy_way_out") and "继续等待"
    // ("busy_keep_waiting"); shown only while offered.
    QPushButton* WayOutButton() const;
    QPushButton* KeepWaitingButton() const;

    // One line of the program's log (written also when Qt's own messages are
    // off) on where a close of `window` went: "close of <window>: <what>".
    static void LogClose(const QWidget* window, const QString& what);

    // The radius of each dot, in the order of the dot centres.
    const std::array<int, kDotCount>& DotRadii() const { return dot_radii_; }
    // The box with the dots, in the overlay's coordinates (the window's: the
    // overlay covers it from its corner): kSide square, wider and taller
    // while it names the operation or shows buttons.
    QRect BoxRect() const;
    // How long a wait may stay, and after how long an operation holding the
    // work is said to be still working (15 s). Tests shorten it.
    void SetLimitMs(int msec) { limit_ms_ = msec; }

signals:
    // The window is no longer busy (the operation ended or the limit came);
    // a close that waited is carried out after this.
    void SnIdle();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class BusyBox;

    // A close reached the busy window: false when it may go on to the window
    // (the operations given up, or this is a floating dock's cover).
    bool DeferClose(QEvent* event);
    // The operation the box names: the latest one held; null while none is.
    const Operation* Latest() const;
    // The box's text, buttons, size and accessible description follow the
    // state.
    void Refresh();
    QSize BoxSize() const;
    // The way out and "继续等待" shown or not; a button that goes leaves the
    // focus to the cover.
    void ShowButtons(bool way_out, bool keep_waiting);
    void LayOutButtons();
    // Every operation held can be given up (each has give_up).
    bool CanGiveUpAll() const;
    // Gives up every operation held, `why` for the log.
    void GiveUpAll(const QString& why);

    // Idle to busy: the cover, the timers, the box once placed, the docks.
    void Begin();
    void Release(quint64 hold);
    void LimitReached();
    void End(const char* why);
    void CoverFloatingDocks();
    void ReplayClose();
    // The box placed in the middle (on the next turn of the event loop, when
    // the window's layout has settled), over a fresh copy of what lies
    // beneath it.
    void PlaceBoxSoon();
    void PlaceBox();
    void PaintBox(QPainter& painter) const;

    QWidget* window_;
    QPointer<BusyBox> box_;
    // What the window shows beneath the box.
    QPixmap backdrop_;
    bool place_pending_ = false;
    // The box is being left out of the copy of what lies beneath it.
    bool copying_backdrop_ = false;
    std::array<QColor, kDotCount> dot_colors_;
    std::array<QPoint, kDotCount> dot_centers_;
    int ring_radius_ = 30;
    int dot_inset_ = 5;
    std::array<int, kDotCount> dot_radii_;
    QTimer* frame_timer_;
    QTimer* limit_timer_;
    int limit_ms_ = 15000;
    // Covered: busy since Begin, until End.
    bool covered_ = false;
    bool waiting_ = false;
    // The operations held, by hold, in the order they began.
    QMap<quint64, Operation> holds_;
    quint64 next_hold_ = 0;
    // Held past the limit: the notice shows.
    bool late_ = false;
    QElapsedTimer busy_since_;
    bool close_waiting_ = false;
    // The waiting close asks (its "继续等待" offered).
    bool asking_ = false;
    // The program's end was chosen from the box.
    bool ending_ = false;
    // "继续等待" takes the focus once it shows (a close has just asked).
    bool focus_to_question_ = false;
    // This is a floating dock's cover, following its window's overlay.
    bool following_ = false;
    std::function<void()> replay_;
    // Where the keyboard focus was before the overlay took it.
    QPointer<QWidget> focus_before_;
    // The window's floating docks, covered while this one is.
    std::vector<WorkHold> followers_;
};

}  // namespace vynoa
