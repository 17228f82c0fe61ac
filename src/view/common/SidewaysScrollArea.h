#pragma once
// A row of controls that scrolls sideways when it is given less width than
// it needs (a small screen, a large scale), without a scroll bar: the wheel
// (either way) moves it, and a control the keyboard's focus goes to is
// brought into sight. It asks the layout for the row's own width and height
// and can do with no width at all; given the row's width or more, it is the
// row as it was.
//
// UI thread only.

#include <QScrollArea>

namespace vynoa {

class SidewaysScrollArea : public QScrollArea {
    Q_OBJECT
public:
    // Takes `row` (its layout sizes it).
    explicit SidewaysScrollArea(QWidget* row, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace vynoa
