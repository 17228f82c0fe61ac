#pragma once
// A free-running spinner: a three-quarter ring with a grey-to-white gradient
// that turns one degree every 2 ms for as long as the widget lives. The login
// dialogs put it where a QR code or the login state is still loading.

#include <QTimer>
#include <QWidget>

namespace vynoa {

class VnLoading1 : public QWidget {
    Q_OBJECT
public:
    explicit VnLoading1(QWidget* parent = nullptr);

    // The current rotation in degrees, 0 to 359.
    int Angle() const { return angle_; }
    // The clock that turns the ring.
    const QTimer& FrameTimer() const { return timer_; }

public slots:
    // One step of one degree, 359 wrapping to 0.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace vynoa
