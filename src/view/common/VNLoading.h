#pragma once
// The busy overlay: a modal, frameless 150 x 150 window with eight dots
// circling its centre, shown while a longer operation runs. It blocks input
// to the other windows, so it closes itself after a time limit: an operation
// that never reports its end cannot leave the program blocked. UI thread only.

#include <QColor>
#include <QDialog>
#include <QPoint>

#include <array>

class QTimer;

namespace vynoa {

class VNLoading : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDotCount = 8;

    // The process-wide overlay behind the views' ShowLoading and HideLoading:
    // made by the first call (on the UI thread), no parent, never deleted
    // before the process ends (a static owner would delete the widget after
    // QApplication is gone).
    static VNLoading* GetInstance();

    // The program uses GetInstance; tests may build overlays of their own.
    explicit VNLoading(QWidget* parent = nullptr);

    // Centres the overlay on the window toasts go over (ScreenUtil), or on
    // the primary screen while there is none, shows it and starts the animation
    // and the time limit. Does nothing while it is shown: in particular the
    // limit is not restarted.
    void ShowLoading();
    // Stops the timers and closes the overlay.
    void HideLoading();
    // One animation step: the dots' sizes move one place clockwise.
    void NextFrame();

    // The radius of each dot, in the order of the dot centres.
    const std::array<int, kDotCount>& DotRadii() const { return dot_radii_; }
    // How long the overlay may stay (15 s). Tests shorten it.
    void SetLimitMs(int msec) { limit_ms_ = msec; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QColor, kDotCount> dot_colors_;
    std::array<QPoint, kDotCount> dot_centers_;
    int ring_radius_ = 30;
    int dot_inset_ = 5;
    std::array<int, kDotCount> dot_radii_;
    QTimer* frame_timer_;
    QTimer* limit_timer_;
    int limit_ms_ = 15000;
};

}  // namespace vynoa
