#pragma once
// How the curve editors (the pitch line, a parameter panel's canvas) draw a
// line worked out per column: one y per column (column c at x x0 + c),
// absent where the line's own test of a value says so. Neighbouring columns
// that both hold a value are joined; each run of them is drawn as one
// polyline (a run of one column draws nothing), or filled down to a bottom.
// Keeps its point list between paints. UI thread only.

#include <QPointF>
#include <QVector>

class QPainter;

namespace vynoa {

class LineRuns {
public:
    using Present = bool (*)(float y);
    explicit LineRuns(Present present) : present(present) {}

    // The runs within columns first .. last (kept within the line).
    void DrawPolylines(QPainter& painter, const QVector<float>& line, int x0, int first, int last);
    // Each run filled from its line down to y `bottom`, its last value held
    // for one more column.
    void FillBelow(QPainter& painter, const QVector<float>& line, int x0, double bottom);

private:
    // Calls run(start, end) for each run of columns [start, end) within
    // first .. last, with `points` holding its points.
    template <typename Run>
    void ForEach(const QVector<float>& line, int x0, int first, int last, Run run);

    Present present;
    QVector<QPointF> points;
};

}  // namespace vynoa
