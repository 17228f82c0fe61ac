#pragma once
// The busy overlay as the home page's views ask for it. The home window's
// start checks run before the window is shown: asked for while the home
// window is not on screen yet, the overlay (the window's own, VNLoading)
// waits, its time limit not running, and comes up once that window has been
// shown. The gate is one for the whole process: a hide drops a waiting
// request too. UI thread only.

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
    // The overlay of `view`'s window closed, a waiting request dropped.
    static void Hide(QWidget* view);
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
