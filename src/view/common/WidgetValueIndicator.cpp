#include "view/common/WidgetValueIndicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace vynoa {

// A window from the start: setting the flags afterwards would take it out
// of its parent window's focus chain, a walk over every widget of that
// window (a column of many track heads makes one each).
WidgetValueIndicator::WidgetValueIndicator(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::ToolTip) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFixedSize(45, 25);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(this);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white;font-size:12px;"));
    layout->addWidget(label);
    hide();
}

void WidgetValueIndicator::SetText(const QString& text) {
    label->setText(text);
    setAccessibleName(text);
}

QString WidgetValueIndicator::Text() const {
    return label->text();
}

void WidgetValueIndicator::MoveNear(QPointF globalPos, QPoint controlTopLeft, double offset) {
    int right = controlTopLeft.x();
    if (QWidget* control = parentWidget()) {
        right = control->mapToGlobal(control->rect().bottomRight()).x();
    }
    const double x = std::clamp(globalPos.x(), static_cast<double>(controlTopLeft.x()),
                                static_cast<double>(std::max(right, controlTopLeft.x())));
    QRect box(QPoint(0, 0), size());
    box.moveCenter(QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(globalPos.y()))));
    move(box.left(), controlTopLeft.y() + static_cast<int>(offset));
}

void WidgetValueIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x10, 0x12, 0x16));
    painter.setPen(QPen(QColor(0x38, 0x3B, 0x3E), 1));
    painter.drawRoundedRect(rect(), 2, 2);
}

}  // namespace vynoa
