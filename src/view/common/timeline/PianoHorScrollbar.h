#pragma once
// A horizontal bar with its own zoom control: a scroll track with arrow
// marks and a handle, then a zoom area (two buttons around a groove with a
// knob) and a corner square. Dragging the handle scrolls; dragging the knob
// asks for a zoom by the ratio of the handle lengths. The arrows and buttons
// are marks only: pressing them does nothing.
//
// Registered with the meta-object system so a view may install it in place
// of a BaseScrollbar. UI thread only.

#include <QAbstractSlider>
#include <QRectF>

namespace vynoa {

class PianoHorScrollbar : public QAbstractSlider {
    Q_OBJECT
public:
    explicit PianoHorScrollbar(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

    QSize sizeHint() const override;

    // The layout of the current size and value.
    QRectF CornerRect() const { return corner_rect_; }
    QRectF ZoomRect() const { return zoom_rect_; }
    QRectF LeftButtonRect() const { return left_button_rect_; }
    QRectF RightButtonRect() const { return right_button_rect_; }
    QRectF ZoomGrooveRect() const { return zoom_groove_rect_; }
    QRectF InnerGrooveRect() const { return inner_groove_rect_; }
    QRectF KnobRect() const { return knob_rect_; }
    QRectF TrackRect() const { return track_rect_; }
    QRectF LeftArrowRect() const { return left_arrow_rect_; }
    QRectF RightArrowRect() const { return right_arrow_rect_; }
    QRectF HandleRect() const { return handle_rect_; }
    // The handle's travel along the track and the knob's place (0..1) in the
    // groove.
    float HandleTravel() const { return handle_travel_; }
    float KnobPosition() const { return knob_position_; }

signals:
    void valueChangedByUser();
    void userAskChangeScale(double ratio);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    void LayOut();
    void LayOutHandle();
    // Handle pixels per value step; 0 when the handle cannot move.
    double PixelsPerValue() const;
    void ClearPress();

    // Layout constants.
    const int inset_ = 4;            // vertical inset of the arrows and the handle
    const int arrow_inset_ = 5;      // arrows from the track ends
    const int track_margin_ = 16;    // handle travel starts and ends this far in
    const int knob_inset_ = 3;       // knob below the buttons' top
    const int groove_inset_ = 6;     // inner groove within the groove
    const int gap_ = 2;              // between the areas
    const float arrow_width_ = 4.5f;
    const int zoom_width_ = 122;
    const int zoom_groove_width_ = 86;
    const int thin_pen_ = 1;
    const int thick_pen_ = 2;

    float corner_radius_ = 0.0f;
    float handle_travel_ = 0.0f;
    float knob_position_ = 0.0f;
    QRectF corner_rect_;
    QRectF zoom_rect_;
    QRectF left_button_rect_;
    QRectF right_button_rect_;
    QRectF zoom_groove_rect_;
    QRectF inner_groove_rect_;
    QRectF knob_rect_;
    QRectF track_rect_;
    QRectF left_arrow_rect_;
    QRectF right_arrow_rect_;
    QRectF handle_rect_;

    QRectF pressed_rect_;
    bool pressed_ = false;
    bool handle_pressed_ = false;
    bool knob_pressed_ = false;
    bool button_pressed_ = false;
    bool dragging_ = false;
    double press_x_ = 0.0;
    int press_value_ = 0;
    double press_handle_length_ = 0.0;
};

}  // namespace vynoa
