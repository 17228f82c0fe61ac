/*
 * Cuts a per-column line into runs of present values and hands each run to a painter call. ForEach
 * refills the shared point list before each callback, which may extend it, since the next run
 * starts by clearing it.
 */
#include "view/piano/LineRuns.h"

#include <QPainter>

#include <algorithm>

namespace vynoa {

template <typename Run>
void LineRuns::ForEach(const QVector<float>& line, int x0, int first, int last, Run run) {
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(line.size()) - 1);
    int c = first;
    while (c <= last) {
        if (!present(line[c])) {
            ++c;
            continue;
        }
        points.clear();
        const int start = c;
        for (; c <= last && present(line[c]); ++c) {
            points.append(QPointF(x0 + c, line[c]));
        }
        run(start, c);
    }
}

void LineRuns::DrawPolylines(QPainter& painter, const QVector<float>& line, int x0, int first, int last) {
    ForEach(line, x0, first, last, [&](int, int) {
        if (points.size() > 1) {
            painter.drawPolyline(points.constData(), static_cast<int>(points.size()));
        }
    });
}

void LineRuns::FillBelow(QPainter& painter, const QVector<float>& line, int x0, double bottom) {
    ForEach(line, x0, 0, static_cast<int>(line.size()) - 1, [&](int start, int end) {
        // For columns 4 to 6, end is 7: line[6] is repeated at x0 + 7, so a one-column run still
        // has width to fill.
        points.append(QPointF(x0 + end, line[end - 1]));
        points.append(QPointF(x0 + end, bottom));
        points.append(QPointF(x0 + start, bottom));
        painter.drawPolygon(points.constData(), static_cast<int>(points.size()));
    });
}

}  // namespace vynoa
