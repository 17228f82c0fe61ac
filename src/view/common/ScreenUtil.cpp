#include "view/common/ScreenUtil.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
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

}  // namespace vynoa
