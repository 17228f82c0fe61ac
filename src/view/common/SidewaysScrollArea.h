#pragma once
// A row of controls that scrolls sideways when it is given less width than
// it needs (a small screen, a large scale), without a scroll bar: the wheel
// (either way) moves it, and a control inside that takes the focus (by Tab,
// by a click, by the program) is scrolled wholly into sight. While the row
// is cut, a small arrow button stands at each end, outside the row's view,
// as a tab bar's scroll buttons do: it says that more lies that way (greyed
// at an end with nothing beyond) and scrolls there while pressed (held, it
// goes on). The arrows take no focus (the keyboard reaches the controls by Tab) and are
// named for screen readers ("向左滚动", "向右滚动").
//
// No control shows in part at either end of the view: a piece of the row
// (a control, with the icons and box that go with it) that the view would
// cut is left out of what shows until it fits wholly, so that a sliver of
// it never stands beside an arrow.
//
// It asks the layout for the row's own width and height and can do with no
// width at all; given the row's width or more, it is the row as it was,
// without arrows.
//
// UI thread only.

#include <QScrollArea>

class QAbstractButton;

namespace vynoa {

class SidewaysScrollArea : public QScrollArea {
    Q_OBJECT
public:
    // Takes `row` (its layout sizes it).
    explicit SidewaysScrollArea(QWidget* row, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the row is cut (the arrows show).
    bool IsCut() const;
    // The arrow at the start (left) or the end (right).
    QAbstractButton* Arrow(bool end) const { return end ? end_arrow_ : start_arrow_; }

protected:
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows or hides the arrows (and their room) for the row's width, and
    // greys the one at an end the row is scrolled to; then UpdateShownPart.
    void UpdateArrows();
    // Leaves the pieces the view cuts out of what it shows (the viewport's
    // mask; none while nothing is cut).
    void UpdateShownPart();
    // Scrolls so that the control holding the focus in `focus` shows whole.
    void ShowFocused(QWidget* focus);

    QAbstractButton* start_arrow_;
    QAbstractButton* end_arrow_;
};

}  // namespace vynoa
