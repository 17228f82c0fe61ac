#include "view/common/VNLoading.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "view/common/ScreenUtil.h"

namespace vynoa {

namespace {
constexpr int kSide = 150;
constexpr int kFrameMs = 100;
}  // namespace

VNLoading* VNLoading::GetInstance() {
    // Static initialisation is thread-safe; the first caller is the UI thread.
    static VNLoading* instance = new VNLoading(nullptr);
    return instance;
}

VNLoading::VNLoading(QWidget* parent)
    : QDialog(parent), frame_timer_(new QTimer(this)), limit_timer_(new QTimer(this)) {
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kSide, kSide);
    setModal(true);

    dot_colors_.fill(QColor(255, 255, 255, 255));
    for (int i = 0; i < kDotCount; ++i) {
        dot_radii_[i] = i + 1;
    }
    // Clockwise on screen from the left; k is the diagonal dots' offset.
    const int cx = width() / 2;
    const int cy = height() / 2;
    const int r = ring_radius_;
    const int d = dot_inset_;
    const int k = (2 * r) / 3;
    dot_centers_ = {QPoint(cx - d - r, cy - d),     QPoint(cx - k - d, cy - k - d), QPoint(cx - d, cy - d - r),
                    QPoint(cx + k - d, cy - k - d), QPoint(cx + r - d, cy - d),     QPoint(cx + k - d, cy + k - d),
                    QPoint(cx - d, cy + r - d),     QPoint(cx - k - d, cy + k - d)};

    frame_timer_->setObjectName(QStringLiteral("frameTimer"));
    frame_timer_->setInterval(kFrameMs);
    limit_timer_->setObjectName(QStringLiteral("limitTimer"));
    limit_timer_->setSingleShot(true);
    connect(limit_timer_, &QTimer::timeout, this, &VNLoading::HideLoading);
    connect(frame_timer_, &QTimer::timeout, this, [this] {
        NextFrame();
        update();
    });
}

void VNLoading::ShowLoading() {
    if (isVisible()) {
        return;
    }
    move(ScreenUtil::GetInstance()->GetCenterPos(width(), height()));
    show();
    limit_timer_->start(limit_ms_);
    frame_timer_->start(kFrameMs);
}

void VNLoading::HideLoading() {
    limit_timer_->stop();
    frame_timer_->stop();
    if (isVisible()) {
        close();
    }
}

void VNLoading::NextFrame() {
    std::rotate(dot_colors_.rbegin(), dot_colors_.rbegin() + 1, dot_colors_.rend());
    std::rotate(dot_radii_.rbegin(), dot_radii_.rbegin() + 1, dot_radii_.rend());
}

void VNLoading::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(0, 0, 0, 100));
    painter.drawRoundedRect(rect(), 5, 5, Qt::AbsoluteSize);

    painter.translate(7, 0);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    for (int i = 0; i < kDotCount; ++i) {
        QPen pen(dot_colors_[i], 1);
        pen.setStyle(Qt::CustomDashLine);
        painter.setPen(pen);
        painter.setBrush(dot_colors_[i]);
        painter.drawEllipse(dot_centers_[i], dot_radii_[i], dot_radii_[i]);
    }
}

}  // namespace vynoa
