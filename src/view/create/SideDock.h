#pragma once
// A side dock of the editor whose opening can be wrapped: `around_open`, when
// set, is handed the dock's own opening (a call that shows it) and makes it,
// so that the window can hold its least size while the dock is shown and fit
// it afterwards (SideDockRoom). Closing and showing an open dock are not
// wrapped.
//
// UI thread only.

#include <QDockWidget>

#include <functional>

namespace vynoa {

class SideDock : public QDockWidget {
    Q_OBJECT
public:
    explicit SideDock(QWidget* parent = nullptr);

    std::function<void(const std::function<void()>& open)> around_open;

    void setVisible(bool visible) override;
};

}  // namespace vynoa
