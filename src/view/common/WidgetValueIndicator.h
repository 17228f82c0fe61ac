#pragma once
// The small floating label that shows a control's value while the user
// drags it: a 45 × 25 frameless tool-tip window, centred under the pointer
// a fixed offset below the control's top edge.

#include <QPoint>
#include <QPointF>
#include <QWidget>

class QLabel;

namespace vynoa {

class WidgetValueIndicator : public QWidget {
    Q_OBJECT
public:
    // `parent` is the control the label belongs to.
    explicit WidgetValueIndicator(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const;
    // Centres the label on the pointer's global x, kept within the control's
    // horizontal extent, with its top edge `offset` pixels below the
    // control's global top.
    void MoveNear(QPointF globalPos, QPoint controlTopLeft, double offset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label;
};

}  // namespace vynoa
