#pragma once
// The base of the coordinate scales of the timeline views. A scale maps one
// unit of the song (a tick, a track row, a key) to pixels: one unit is
// unit_size() × scale_factor() pixels long. The factor is the zoom; each
// scale limits it on its own terms and announces every change.
//
// A scale is also where widgets beside a view (ruler, keyboard, parameter
// panels, track headers) hand their input to that view: they emit the
// OtherWidget... signals and the view that owns the scale answers them.
//
// UI thread only.

#include <QObject>
#include <QPointF>

class QNativeGestureEvent;
class QWheelEvent;

namespace vynoa {

class BaseScale : public QObject {
    Q_OBJECT
public:
    // `min_unit_pixels` and `max_unit_pixels` bound the length of one unit
    // (a value not above 0: no bound on that side). The initial factor is
    // brought within them; one that is not a finite number above 0 becomes 1.
    BaseScale(QObject* parent, double unit_size, double scale_factor, double min_unit_pixels = -1.0,
              double max_unit_pixels = -1.0);

    // Zoom limits; a value not above 0 means no limit on that side. From
    // the unit bounds given at construction unless overridden.
    virtual double max_scale_factor() const;
    virtual double min_scale_factor() const;

    double unit_size() const { return unit_size_; }
    double scale_factor() const { return scale_factor_; }

signals:
    // After every set_scale_factor call, also when nothing changed.
    void ScaleChanged();
    // Requests to the view that owns the scale.
    void OtherWidgetScrollChanged(QWheelEvent* event);
    void OtherWidgetScaleXChanged(double angel, QPointF pos);
    void OtherWidgetScrollXChanged(int tick, int x);
    void OtherWidgetScaleYChanged(double angel, QPointF pos);
    void OtherWidgetNativeEventChanged(QNativeGestureEvent* event);

public slots:
    // Clamps to the limits (the minimum wins if they cross) and stores. A
    // factor that is not a finite number above 0 is refused: the current one
    // stays. Either way ScaleChanged follows.
    void set_scale_factor(double scale_factor);

protected:
    // Truncates toward zero; NaN gives 0 and values outside int saturate, so
    // no conversion from a pixel coordinate is undefined.
    static int TruncateToInt(double value);

private:
    double Clamped(double factor) const;

    const double unit_size_;
    const double min_unit_pixels_;
    const double max_unit_pixels_;
    double scale_factor_;
};

}  // namespace vynoa
