#pragma once
// The busy overlay as the home page's views ask for it. The home window's
// start checks run before the window is shown, and the overlay is a window
// of its own: asked for while the home window is not on screen yet, it waits
// and comes up once that window has been shown, so the home window is the
// first window the user sees. Like the overlay, the gate is one for the
// whole process: a hide drops a waiting request too. UI thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace vynoa {

class HomeLoadingGate : public QObject {
    Q_OBJECT
public:
    // The overlay for `view`: at once when its window is visible, else once
    // that window has been shown (after the window's own show has gone out).
    static void Show(QWidget* view);
    // The overlay closed, a waiting request dropped.
    static void Hide();
    // Whether a request waits for its window.
    static bool IsWaiting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static HomeLoadingGate* Instance();
    void Release();
    void ShowNow();

    QPointer<QWidget> waiting_for_;
};

}  // namespace vynoa
