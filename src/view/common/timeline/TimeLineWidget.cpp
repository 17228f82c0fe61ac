#include "view/common/timeline/TimeLineWidget.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {

constexpr float kOpacity = 0.7f;
// The last-play line shows once playback has moved this far from it.
constexpr double kLastPlayGap = 0.005;

}  // namespace

TimeLineWidget::TimeLineWidget(ScaledXAxis* x_axis, QWidget* parent) : QWidget(parent), line_x_axis(x_axis) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TimeLineWidget::paintEvent(QPaintEvent* /*event*/) {
    const AudioControl* control = AudioControl::GetInstance();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // Named after what it shows: the bar the playhead stands in, as the
    // ruler numbers it.
    const QString bar = work ? QString::number(work->TickToBar(control->play_pos_tick()) + 1) : QString();
    if (accessibleName() != bar) {
        setAccessibleName(bar);
    }
    const double x = line_x_axis->TimeToViewX(control->play_pos());
    const double bottom = rect().bottom();

    // The opacity goes into the colours: the same pixels as a painter
    // opacity, which makes the raster engine blend every span the slow way
    // (it cost more than the rest of the view's repaint together).
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1.0f, 1.0f, 1.0f, kOpacity));

    // The marker: a rounded square in the ruler narrowing to the stem.
    const double l = x - 8.0;
    const double r = x + 8.0;
    const double b = 31.0;
    QPainterPath head;
    head.moveTo(l, 19.0);
    head.quadTo(l, 15.0, l + 16.0 / 3.0, 15.0);
    head.lineTo(r - 16.0 / 3.0, 15.0);
    head.quadTo(r, 15.0, r, 19.0);
    head.lineTo(r, b - 8.0);
    head.cubicTo(r, b - 4.0, r - 6.0, b - 6.0, x + 0.5, b);
    head.lineTo(x + 0.5, bottom);
    head.lineTo(x - 0.5, bottom);
    head.lineTo(x - 0.5, b);
    head.cubicTo(l + 6.0, b - 6.0, l, b - 4.0, l, b - 8.0);
    head.lineTo(l, 19.0);
    head.closeSubpath();
    painter.drawPath(head);

    if (work && work->IsLastPlay() && std::abs(control->play_pos() - control->seek_pos()) > kLastPlayGap) {
        const double sx = line_x_axis->TimeToViewX(control->seek_pos());
        QColor red(0xFF, 0x3A, 0x3A);
        red.setAlphaF(kOpacity);
        QPen pen(red);
        pen.setDashPattern({5.0, 3.0});
        painter.setPen(pen);
        painter.drawLine(QPointF(sx, 30.0), QPointF(sx, height()));
    }
}

}  // namespace vynoa
