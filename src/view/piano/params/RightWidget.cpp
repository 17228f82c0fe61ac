#include "view/piano/params/RightWidget.h"

#include <QPainter>
#include <QPen>

#include "view/common/MenuEditObj.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"

namespace vynoa {

namespace {

const QColor kCentreLine(255, 255, 255, 102);  // white at 0.4
const QColor kLimitLine(190, 56, 23);
constexpr qreal kLimitOpacity = 0.4;
// The dashed lines lie 15 % of the height in from the top and the bottom.
constexpr double kLimitInset = 15.0 / 100.0;

}  // namespace

RightWidget::RightWidget(QWidget* parent, PianoState* state, ScaledXAxis* x_axis)
    : QWidget(parent), state(state), x_axis(x_axis) {
    setMouseTracking(true);
    UpdateCursor();
    connect(state, &PianoState::SnParamsWidgetChanged, this, qOverload<>(&QWidget::update));
}

void RightWidget::SetToolType(ToolType type) {
    tool = type;
    UpdateCursor();
}

void RightWidget::UpdateCursor() {
    QString image;
    switch (MenuEditObj::GetInstance()->GetTool(MenuEditObj::kParamsKind)) {
        case MenuEditObj::kPenTool:
            image = QStringLiteral(":/cursor/cursor_pen");
            break;
        case MenuEditObj::kEraserTool:
            image = QStringLiteral(":/cursor/cursor_eraser");
            break;
        case MenuEditObj::kFaderTool:
            image = QStringLiteral(":/cursor/cursor_move_vertical");
            break;
        default:
            break;
    }
    // The piano view keeps the tool cursors (same size and hot spot).
    if (!image.isEmpty() && state && state->GetView()) {
        setCursor(state->GetView()->ToolCursor(image));
    }
    update();
}

void RightWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (edit_type != kCurveVolume) {
        painter.setPen(QPen(kCentreLine, 1));
        painter.drawLine(QPointF(0, h / 2.0), QPointF(w, h / 2.0));
    }
    painter.save();
    QPen dashed(kLimitLine, 1);
    dashed.setDashPattern({4, 4});
    painter.setPen(dashed);
    painter.setOpacity(kLimitOpacity);
    const double inset = h * kLimitInset;
    painter.drawLine(QPointF(0, inset), QPointF(w, inset));
    painter.drawLine(QPointF(0, h - inset), QPointF(w, h - inset));
    painter.restore();
}

}  // namespace vynoa
