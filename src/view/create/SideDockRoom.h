#pragma once
// Makes a main window's side docks give way when the window's room is
// narrower than its least width, and puts them back when the room grows.
//
// Giving way, in this order, for as long as the window is too wide:
//  - docks of one dock area are stacked as tabs, the dock the user opened
//    last first (it is the stack's tab in sight); a stack the user made is
//    joined, never split;
//  - then the least width a dock's content sets itself (its form's) comes
//    down to what its layout needs, a floor at least: its lists scroll
//    inside, its fields are narrower.
// No dock is closed or floated. With more room (another screen, a larger
// scale) what was stacked only for lack of room stands again as the user
// had it (the window's dock layout from before the first stack, the docks
// the user opened or closed since as they are now), and the least widths
// are the contents' again. Where the user floated or moved a dock since,
// each dock stacked for room is only taken out of its stack, to the end of
// its area. The window's saved state is not touched.
//
// The widths the user leaves the docks at are kept for each state of the
// window (maximised or full screen, else not), apart for the docks as the
// user has them and as given way: every dock's once the user has dragged an
// edge between docks, a dock's own as it is first opened or docked so, and
// as it is first seen so. Whenever the window's size or state changes, and
// as a dock kept so opens or is docked again, the docks get the widths kept
// back (a stack the widest of its docks'), as far as the room allows: a
// restore and a maximise again, a screen changed and back, a dock floated
// and docked again give the docks no other widths than the user's.
//
// A child of its window. UI thread only.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QDockWidget;
class QMainWindow;
class QWidget;

namespace vynoa {

class SideDock;

class SideDockRoom : public QObject {
    Q_OBJECT
public:
    // The least width a side dock's content comes down to where its layout
    // needs no more: room for a list's names and a button or two, the rest
    // scrolled to.
    static constexpr int kFloorWidth = 120;

    explicit SideDockRoom(QMainWindow* window);

    // Lets the dock give way; its widget is set. The dock is one of the
    // window's. While it opens the window's least size is held as it was,
    // so that the window does not grow past its screen before the docks
    // have given way (on_docks_changed, called as it opens).
    void Add(SideDock* dock);

    // Called when one of the docks is opened, closed or docked again, once
    // the window is shown: the window's room is to be checked again (a dock
    // floated only leaves more room, used at the next check).
    std::function<void()> on_docks_changed;

    // The side docks give way as far as `room_width` needs (the window's
    // `least_width` is taken afresh after each step), or stand as the user
    // had them where the room allows. True when a least width changed. A
    // shown window whose docks have not given way and whose layout fits the
    // room as it is (a dock opened on a wide screen) costs no more than
    // that look at its layout.
    bool GiveWay(int room_width, const std::function<int()>& least_width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Side {
        QPointer<QDockWidget> dock;
        QPointer<QWidget> content;
        // The least width the content set itself.
        int own_least_width = 0;
        // When the user last opened it (larger is later).
        int opened = 0;
    };
    // A dock's width.
    struct Width {
        QPointer<QDockWidget> dock;
        int width = 0;
    };
    // How a dock stood when the layout was taken.
    struct Stand {
        QPointer<QDockWidget> dock;
        bool floating = false;
        int area = 0;
    };

    // The docks shown and docked now.
    QList<QDockWidget*> OpenDocked() const;
    // The shown docks that share a stack with `dock`, itself included.
    QList<QDockWidget*> StackOf(QDockWidget* dock) const;
    // Stacks one more dock; false when none is left to stack.
    bool StackOne();
    // Puts back what was stacked for lack of room and lifts the floor; true
    // when anything changed.
    bool PutBack();
    // The layout from before the first stack, the docks' visibility and the
    // other docks' sizes kept as they are now.
    void RestoreLayout();
    // The docks put back get the widths they had before the first stack.
    void GiveWidthsBack();
    // The user's widths for the window's state now and the docks given way
    // or not.
    QList<Width>& UserWidths();
    // The widths the docks stand at now kept as the user's.
    void KeepUserWidths();
    // One dock's.
    void Keep(QDockWidget* dock);
    // The user's width of `dock` for now, or null.
    const Width* KeptFor(const QDockWidget* dock);
    // `dock`, opened or docked again and laid out: its width kept where none
    // is for the state, else every dock's given back.
    void KeepOrGiveBack(QDockWidget* dock);
    // The docks get the user's widths for the window's state now back; a
    // dock first seen in the state has its width kept.
    void GiveUserWidthsBack();
    void SetFloor(bool floored);
    Side* Find(const QObject* dock);
    // Makes `change` with the window's least size held as it is (its
    // layout's again afterwards): the window does not grow while docks
    // move or open, before they have given way.
    void Holding(const std::function<void()>& change);
    // Something of the docks changed.
    void Changed();

    QMainWindow* window_;
    QList<Side> sides_;
    QList<QPointer<QDockWidget>> stacked_;
    int opened_count_ = 0;
    bool floored_ = false;
    // The window's dock layout before the first stack, and how each dock
    // stood then.
    QByteArray layout_before_;
    QList<Stand> stands_before_;
    // The docks' widths then, given back as the window is as wide as it
    // was then.
    QList<Width> widths_before_;
    int window_width_before_ = 0;
    // The user's widths, for the window not maximised [0] and maximised or
    // full screen [1]; for the docks as the user has them [0] and given way
    // [1].
    QList<Width> user_widths_[2][2];
    bool give_back_queued_ = false;
    // A press of the mouse on the window itself (a dock's edge) is held.
    bool edge_pressed_ = false;
    // A dock was moved by the user since the layout was taken.
    bool moved_since_ = false;
    bool holding_ = false;
    // The docks are being moved here (their signals are not the user's).
    bool moving_ = false;
    // The room and the open docks the docks last gave way for.
    int fitted_room_ = -1;
    QList<QDockWidget*> fitted_open_;
};

}  // namespace vynoa
