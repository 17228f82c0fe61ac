#include "view/common/ScreenUtil.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vynoa {

ScreenUtil* ScreenUtil::GetInstance() {
    // Function-local static: created once, thread-safe, lives until exit.
    static ScreenUtil* instance = new ScreenUtil();
    return instance;
}

void ScreenUtil::SetAnchorWidget(QWidget* widget) {
    anchor_ = widget;
}

QWidget* ScreenUtil::PlacementWindow() const {
    if (anchor_ && anchor_->isVisible()) {
        return anchor_;
    }
    // A main window or a dialog; not a toast, a menu or a tool tip.
    const auto is_window = [](const QWidget* widget) {
        return widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog;
    };
    QWidget* active = QApplication::activeWindow();
    if (active && is_window(active)) {
        return active;
    }
    // None active (the window system gave the activation elsewhere): a
    // main window on screen.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowType() == Qt::Window && widget->isVisible()) {
            return widget;
        }
    }
    return anchor_;
}

QRect ScreenUtil::PlacementArea() const {
    if (const QWidget* window = PlacementWindow()) {
        return QRect(window->pos(), window->size());
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QPoint ScreenUtil::GetToastPos(int width, int height) const {
    const QRect area = PlacementArea();
    return QPoint(area.x() + area.width() / 2 - width / 2, area.y() + (area.height() / 4) * 3 - height / 2);
}

QPoint ScreenUtil::GetCenterPos(int width, int height) const {
    const QRect area = PlacementArea();
    return QPoint(area.x() + area.width() / 2 - width / 2, area.y() + area.height() / 2 - height / 2);
}

QRect ScreenUtil::FitToArea(const QRect& frame, const QSize& least, const QRect& area) {
    // One axis: the length bounded by the area but not below the least one;
    // centred when it had to shrink; then into the area, its start first
    // when the area cannot hold it all.
    const auto fit = [](int start, int length, int least_length, int area_start, int area_length) {
        const int fitted = std::max(std::min(length, area_length), least_length);
        if (fitted < length) {
            start = area_start + (area_length - fitted) / 2;
        }
        start = std::max(area_start, std::min(start, area_start + area_length - fitted));
        return std::pair<int, int>(start, fitted);
    };
    const auto [x, width] = fit(frame.x(), frame.width(), least.width(), area.x(), area.width());
    const auto [y, height] = fit(frame.y(), frame.height(), least.height(), area.y(), area.height());
    return QRect(x, y, width, height);
}

QRect ScreenUtil::InsideOnDevice(const QRect& area, const QRect& screen, qreal ratio) {
    if (ratio <= 0 || ratio == std::floor(ratio) || area.isEmpty()) {
        return area;
    }
    // Against representation error in the products below.
    constexpr qreal kEpsilon = 1e-6;
    // One axis, relative to the screen's origin (where Qt scales from):
    // the area's start `start` and end `end` (exclusive) in the screen's
    // units, each rounded from device pixels (start and length each to the
    // nearest, halves up). A window's device start is its start times the
    // ratio rounded, its device end that plus its length times the ratio
    // rounded: up to one pixel past its end times the ratio.
    const auto axis = [ratio](int start, int length) {
        // The device start at the latest, the device end at the earliest.
        const qreal latest_start = std::ceil((start + 0.5) * ratio - kEpsilon) - 1;
        const qreal earliest_end = std::max<qreal>(0, std::ceil((start - 0.5) * ratio - kEpsilon)) +
                                   std::ceil((length - 0.5) * ratio - kEpsilon);
        // The first start whose rounding is not before the device start;
        // the last end whose roundings cannot pass the device end.
        const int first = static_cast<int>(std::ceil((latest_start - 0.5) / ratio - kEpsilon));
        const int last = static_cast<int>(std::ceil(earliest_end / ratio - kEpsilon)) - 1;
        return std::pair<int, int>(std::max(first, start), std::min(last, start + length));
    };
    const auto [left, right] = axis(area.x() - screen.x(), area.width());
    const auto [top, bottom] = axis(area.y() - screen.y(), area.height());
    return QRect(screen.x() + left, screen.y() + top, std::max(right - left, 0), std::max(bottom - top, 0));
}

QRect ScreenUtil::ClearOf(const QRect& frame, const QSize& least, const QRect& area, const QRect& band) {
    const QRect fitted = FitToArea(frame, least, area);
    if (band.isEmpty() || !fitted.intersects(band)) {
        return fitted;
    }
    // The parts of the area beside the band, below it first (where a
    // window's bars leave its contents).
    const QRect parts[] = {
        QRect(QPoint(area.left(), band.bottom() + 1), area.bottomRight()),
        QRect(QPoint(band.right() + 1, area.top()), area.bottomRight()),
        QRect(area.topLeft(), QPoint(band.left() - 1, area.bottom())),
        QRect(area.topLeft(), QPoint(area.right(), band.top() - 1)),
    };
    QRect best = fitted;
    qint64 best_kept = -1;
    for (const QRect& part : parts) {
        const QRect room = part.intersected(area);
        if (room.width() < least.width() || room.height() < least.height()) {
            continue;
        }
        const QRect placed = FitToArea(fitted, least, room);
        const QRect kept = placed.intersected(frame);
        const qint64 kept_area = qint64(kept.width()) * kept.height();
        if (kept_area > best_kept) {
            best = placed;
            best_kept = kept_area;
        }
    }
    return best;
}

}  // namespace vynoa
