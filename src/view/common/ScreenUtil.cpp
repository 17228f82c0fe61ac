#include "view/common/ScreenUtil.h"

#include <QWidget>

namespace vynoa {

ScreenUtil* ScreenUtil::GetInstance() {
    // Function-local static: created once, thread-safe, lives until exit.
    static ScreenUtil* instance = new ScreenUtil();
    return instance;
}

void ScreenUtil::SetAnchorWidget(QWidget* widget) {
    anchor_ = widget;
}

QPoint ScreenUtil::GetToastPos(int width, int height) const {
    if (!anchor_) {
        return QPoint(0, 0);
    }
    const QPoint p = anchor_->pos();
    return QPoint(p.x() + anchor_->width() / 2 - width / 2,
                  p.y() + (anchor_->height() / 4) * 3 - height / 2);
}

QPoint ScreenUtil::GetCenterPos(int width, int height) const {
    if (!anchor_) {
        return QPoint(0, 0);
    }
    const QPoint p = anchor_->pos();
    return QPoint(p.x() + anchor_->width() / 2 - width / 2,
                  p.y() + anchor_->height() / 2 - height / 2);
}

}  // namespace vynoa
