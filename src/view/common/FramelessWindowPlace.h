#pragma once
// Keeps what Qt knows of a frameless window's place on screen equal to where
// the window stands.
//
// A frameless top-level window is placed before it is shown (a dialog
// centres itself on its parent as it shows); on X11 a window manager that
// reparents it into an invisible frame may report its place only relative
// to that frame, at the moment the frame still stands at 0,0, and tell
// nothing more once it has put the frame where the window asked to be. The
// window is then drawn where it should be, while its native window (what
// screen readers, mapToGlobal and popups opened from it go by) says 0,0.
// When the window becomes active, a native place different from the
// widget's is asked for again: the window manager answers with the place on
// the screen, and the two agree. Nothing else about the window changes.
//
// Installed by SetUpFramelessWindow on every frameless window; a child and
// event filter of that window. UI thread only.

#include <QObject>

class QWidget;

namespace vynoa {

class FramelessWindowPlace : public QObject {
    Q_OBJECT
public:
    explicit FramelessWindowPlace(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vynoa
