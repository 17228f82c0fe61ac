#include "view/common/SidewaysScrollArea.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace vynoa {

SidewaysScrollArea::SidewaysScrollArea(QWidget* row, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, row->sizePolicy().verticalPolicy());
    // See-through: the row paints what it painted where it was.
    setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"));
    viewport()->setAutoFillBackground(false);
    setWidgetResizable(true);
    setWidget(row);
    row->setAutoFillBackground(false);
}

QSize SidewaysScrollArea::sizeHint() const {
    return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
}

QSize SidewaysScrollArea::minimumSizeHint() const {
    return QSize(0, widget() ? widget()->minimumSizeHint().height() : 0);
}

void SidewaysScrollArea::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    if (steps == 0 || bar->maximum() == 0) {
        event->ignore();
        return;
    }
    // A notch (120) moves by the bar's step, three times over as a list does.
    bar->setValue(bar->value() - steps * bar->singleStep() * 3 / 120);
    event->accept();
}

}  // namespace vynoa
