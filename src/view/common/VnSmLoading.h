#pragma once
// The small rendering indicator of the editor's toolbar: a grey ring with a
// light half-arc that turns once a second while rendering runs, on a red
// ground while the user's switch is on. A click flips the switch; the
// toolbar reads it (IsLoadingEnabled) the next time it decides whether to
// start the animation, so a click neither starts nor stops the arc.

#include <QWidget>

class QVariantAnimation;

namespace vynoa {

class VnSmLoading : public QWidget {
    Q_OBJECT
public:
    explicit VnSmLoading(QWidget* parent = nullptr);

    // Starts the turning arc, only while the switch is on.
    void StartAnimation();
    // Stops it whatever the switch says; the arc stays where it is.
    void StopAnimation();
    bool IsAnimating() const;

    bool IsLoadingEnabled() const { return loading_enabled_; }
    // Stores the switch and names what a click would do in the tool tip.
    void SetLoadingEnabled(bool on);

    // Where the light arc starts, in degrees (0 at three o'clock,
    // counter-clockwise).
    int StartAngle() const { return start_angle_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnAnimationValue(const QVariant& value);

    int start_angle_ = 270;
    int span_angle_ = 180;
    bool loading_enabled_ = true;
    // Produces the values 360 down to 0 once a second; it drives no property.
    QVariantAnimation* animation_;
};

}  // namespace vynoa
