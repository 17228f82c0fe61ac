#pragma once
// A round avatar: a label that paints its pixmap clipped to the circle
// inscribed in its rectangle (inset by one pixel) and outlines that circle.
// Its text is never painted. The login button and the singer rows use it.

#include <QColor>
#include <QLabel>

namespace vynoa {

class AvatarIcon : public QLabel {
    Q_OBJECT
public:
    explicit AvatarIcon(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The outline's colour; white unless set.
    const QColor& BorderColor() const { return border_color_; }
    void SetBorderColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int inset_ = 1;
    QColor border_color_ = Qt::white;
};

}  // namespace vynoa
