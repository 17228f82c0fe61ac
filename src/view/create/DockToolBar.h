#pragma once
// The dark title bar of the editor's side docks (works, history, chat): the
// dock's title, a button that floats or re-docks the dock and a close button
// that hides it. The buttons are named for screen readers: "浮动" (docked)
// or "停靠" (floating), and "关闭", the dock's title their description.

#include <QWidget>

#include <memory>

class QDockWidget;

namespace vynoa {

namespace Ui {
class DockToolBar;
}

class DockToolBar : public QWidget {
    Q_OBJECT
public:
    explicit DockToolBar(QWidget* parent = nullptr);
    ~DockToolBar() override;

    // Binds the bar to `dock`: shows the dock's title as it is now (later
    // changes are not followed), and its buttons act on the dock for as long
    // as the bar lives. Called before the bar becomes the dock's title bar.
    void SetDock(QDockWidget* dock);

private:
    std::unique_ptr<Ui::DockToolBar> ui_;
};

}  // namespace vynoa
