/*
 * Paints the ruler, with bar numbers, grid marks and the loop range, and turns mouse gestures on
 * it into seeks and loop changes. Painting also stores the rectangles of the loop bar and its two
 * handles, and the mouse code tests against these, so hits follow the last paint. A press fixes
 * which part is held, moves past the drag distance act on that part, and the release finishes the
 * gesture and resets it. Positions go through the axis, and work and playback state are fetched
 * anew for each event.
 */
#include "view/common/timeline/TimeScaleWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVarLengthArray>
#include <QWheelEvent>

#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TimelineGrid.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {

constexpr int kMarkLength = 14;
constexpr int kLoopBarHeight = 12;
constexpr int kNumberBaseline = 21;
const QColor kBackground(0x28, 0x2C, 0x30);
const QColor kLoopOn(0xFF, 0x3A, 0x3A);
const QColor kLoopOff(0x53, 0x56, 0x59);

QColor WhiteAt(float alpha) {
    QColor colour(Qt::white);
    colour.setAlphaF(alpha);
    return colour;
}

}  // namespace

TimeScaleWidget::TimeScaleWidget(ScaledXAxis* x_axis, QWidget* parent) : QWidget(parent), ruler_x_axis(x_axis) {
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_MouseTracking);
}

// The handles are tested before the bar because they overlap its ends. Before the first paint and
// without a work the rectangles are empty, so each position counts as a seek.
int TimeScaleWidget::HitTest(QPointF pos) const {
    if (loop_start_handle.contains(pos)) {
        return kLoopStart;
    }
    if (loop_end_handle.contains(pos)) {
        return kLoopEnd;
    }
    if (loop_bar.contains(pos)) {
        return kLoopBar;
    }
    return kSeek;
}

void TimeScaleWidget::UpdateCursor(QPointF pos) {
    switch (HitTest(pos)) {
        case kLoopStart:
        case kLoopEnd:
            setCursor(Qt::SizeHorCursor);
            break;
        case kLoopBar:
            setCursor(Qt::OpenHandCursor);
            break;
        default:
            unsetCursor();
            break;
    }
}

void TimeScaleWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        return;  // nothing to seek in or loop over
    }
    const QPointF pos = event->position();
    // The part is fixed here for the whole gesture, even if the pointer later leaves its
    // rectangle.
    drag_part = HitTest(pos);
    ruler_press_pos = pos;
    // The loop and the tick at the press are the base from which a drag of the whole bar is
    // measured.
    press_loop_start = work->GetLoopStart();
    press_loop_end = work->GetLoopEnd();
    press_tick = ruler_x_axis->ViewXToSnappedTick(pos.x());
    AudioControl* control = AudioControl::GetInstance();
    // During playback a plain press does not move the position yet; the seek comes with a drag or
    // with the release.
    if (drag_part == kSeek && !control->is_play()) {
        // The play position follows the pointer exactly, unsnapped.
        control->Seek(ruler_x_axis->ViewXToTime(static_cast<int>(pos.x())));
    }
}

void TimeScaleWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    // Once set, dragging stays on until the release, so coming back to the press point does not
    // turn the drag into a click.
    if (drag_part != kNoPress && (pos - ruler_press_pos).manhattanLength() >= QApplication::startDragDistance()) {
        dragging = true;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // Without a drag the move only chooses the cursor for the part under the pointer.
    if (!dragging || !work) {
        UpdateCursor(pos);
        return;
    }
    AudioControl* control = AudioControl::GetInstance();
    const int tick = ruler_x_axis->ViewXToSnappedTick(pos.x());
    switch (drag_part) {
        case kSeek:
            setCursor(Qt::SizeHorCursor);
            control->Seek(ruler_x_axis->ViewXToTime(static_cast<int>(pos.x())));
            control->RefreshPlayArming();
            update();
            break;
        case kLoopStart:
            // A start too close to the end is refused, not clamped: the loop keeps the last start
            // that left it at least kMinLoopTicks long.
            if (tick <= work->GetLoopEnd() - kMinLoopTicks) {
                work->SetLoopStart(tick);
                control->RefreshPlayArming();
                update();
            }
            break;
        case kLoopEnd:
            // The mirror of the start's rule, checked against the loop's current start.
            if (tick >= work->GetLoopStart() + kMinLoopTicks) {
                work->SetLoopEnd(tick);
                control->RefreshPlayArming();
                update();
            }
            break;
        case kLoopBar: {
            // The loop keeps its length and stays inside the song.
            const qint64 d = static_cast<qint64>(press_tick) - tick;
            // Pressed at tick 960 and now at 1440, d is -480, so a loop of 0 to 1920 becomes 480
            // to 2400. A move that would leave the song changes nothing, and the loop waits at its
            // last valid place.
            const qint64 start = press_loop_start - d;
            const qint64 end = press_loop_end - d;
            if (start >= 0 && end <= work->GetDuration()) {
                work->SetLoopStart(static_cast<int>(start));
                work->SetLoopEnd(static_cast<int>(end));
            }
            control->RefreshPlayArming();
            update();
            break;
        }
        default:
            break;
    }
}

void TimeScaleWidget::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (work && event->button() == Qt::LeftButton) {
        AudioControl* control = AudioControl::GetInstance();
        // A seek is finished at the release point whether or not the pointer was dragged, and
        // during playback too.
        if (drag_part == kSeek) {
            control->Seek(ruler_x_axis->ViewXToTime(static_cast<int>(event->position().x())));
        } else if (drag_part == kLoopBar && !dragging) {
            control->SetLoopEnabled(!work->IsLoop());
        }
    }
    // Has to follow the base class call, which ignores the event.
    if (event->button() == Qt::LeftButton) {
        event->accept();  // the ruler's own gesture; nothing beneath takes it
    }
    // Reset only now, because the branches above still need the part and the drag flag. The
    // repaint then removes the edge lines drawn while a loop part is held.
    drag_part = kNoPress;
    dragging = false;
    UpdateCursor(event->position());
    update();
}

void TimeScaleWidget::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    // Only a purely horizontal turn is passed on as a scroll; a turn with both parts counts as a
    // zoom. The ruler changes nothing itself but emits the axis's signals.
    if (angle.x() != 0 && angle.y() == 0) {
        emit ruler_x_axis->OtherWidgetScrollChanged(event);
    }
    // A plain vertical turn zooms about the pointer; 0 keeps the factor.
    emit ruler_x_axis->OtherWidgetScaleXChanged(angle.y(), event->position());
    event->accept();
}

void TimeScaleWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect area = rect();
    const int h = height();
    painter.fillRect(area, kBackground);
    QFont font = painter.font();
    font.setPointSize(9);
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::white);

    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!work) {
        // Clears the hit areas, so that the loop of a closed work cannot be hovered.
        loop_start_handle = loop_end_handle = loop_bar = QRectF();
        SetShownText(QString());
        return;
    }

    const std::vector<GridLine> lines =
        ListGridLines(*work, *ruler_x_axis, ruler_x_axis->ViewXToTick(area.left()),
                      ruler_x_axis->ViewXToTick(area.right()), ruler_x_axis->UseBeatGrid());
    // Lines are gathered by kind so that each kind is drawn in one call with one pen. Up to 128 of
    // a kind fit without a heap allocation.
    QVarLengthArray<QLineF, 128> bars;
    QVarLengthArray<QLineF, 128> beats;
    QVarLengthArray<QLineF, 128> units;
    QString shown;
    for (const GridLine& line : lines) {
        const double x = ruler_x_axis->TickToViewXF(line.tick);
        switch (line.kind) {
            case GridLine::kBar: {
                // Bar lines run the ruler's full height, while beats and units rise only
                // kMarkLength from the bottom.
                bars.append(QLineF(x, 0, x, h));
                const QString number = QString::number(work->TickToBar(line.tick) + 1);
                const int left = static_cast<int>(x + 5);
                painter.drawText(QPointF(left, kNumberBaseline), number);
                // The walk starts at the bar before the left edge, whose
                // number may lie wholly outside.
                if (left + painter.fontMetrics().horizontalAdvance(number) > area.left() && left < area.right()) {
                    shown += shown.isEmpty() ? number : QLatin1Char(' ') + number;
                }
                break;
            }
            case GridLine::kBeat:
                beats.append(QLineF(x, h, x, h - kMarkLength));
                break;
            case GridLine::kUnit:
                units.append(QLineF(x, h, x, h - kMarkLength));
                break;
        }
    }

    // Opacities go into the pens' colours: the same pixels as a painter
    // opacity, without the raster engine's slow blending of every span.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(WhiteAt(0.12f));
    painter.drawLines(bars.constData(), static_cast<int>(bars.size()));
    painter.setPen(WhiteAt(0.36f));
    painter.drawLines(beats.constData(), static_cast<int>(beats.size()));
    QPen dashed(WhiteAt(0.12f));
    // Dash lengths count in pen widths, here one pixel: 3 drawn, 6 left out.
    dashed.setDashPattern({3.0, 6.0});
    painter.setPen(dashed);
    painter.drawLines(units.constData(), static_cast<int>(units.size()));

    // Without a pen the rectangles below are plain fills with no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(work->IsLoop() ? kLoopOn : kLoopOff);
    const double sx = ruler_x_axis->TickToViewXF(work->GetLoopStart());
    const double ex = ruler_x_axis->TickToViewXF(work->GetLoopEnd());
    loop_bar = QRectF(sx, 0, ex - sx, kLoopBarHeight);
    painter.drawRect(loop_bar);
    // A line two pixels wide down the whole ruler marks each edge the gesture moves: one for a
    // handle, both for the bar.
    if (drag_part == kLoopStart || drag_part == kLoopBar) {
        painter.drawRect(QRectF(sx - 1, 0, 2, h));
    }
    if (drag_part == kLoopEnd || drag_part == kLoopBar) {
        painter.drawRect(QRectF(ex - 1, 0, 2, h));
    }
    // A start at x 100 can be grabbed from 98 to 102, over the ruler's full height and so also
    // below the loop bar.
    loop_start_handle = QRectF(sx - 2, 0, 4, kHeight);
    loop_end_handle = QRectF(ex - 2, 0, 4, kHeight);
    SetShownText(shown);
}

void TimeScaleWidget::SetShownText(const QString& shown) {
    // Repaints are frequent, so the name is set only when it differs, which spares assistive tools
    // needless change events.
    if (accessibleName() != shown) {
        setAccessibleName(shown);
    }
}

}  // namespace vynoa
