/*
 * Stacks two image labels in a narrow black column and swaps their pictures for the curve kind in
 * use. The constructor builds both labels through one helper and ends with ShowType, which is also
 * the way to change them later.
 */
#include "view/piano/params/LeftWidget.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace vynoa {

namespace {

constexpr QSize kLabelImageSize(34, 16);

// The rule selects by object name, so `name` must equal the label's objectName; MakeLabel passes
// the same string to both.
QString LabelStyle(const QString& name) {
    return QStringLiteral(
               "#%1{font-family:'Times New Roman';font-weight:normal;font-size:10px;color:white;"
               "background-color:black;border-radius:2px;}")
        .arg(name);
}

QLabel* MakeLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(LabelStyle(name));
    // Pointer moves pass on to the area, which shows the resize grips.
    label->setMouseTracking(true);
    return label;
}

}  // namespace

LeftWidget::LeftWidget(QWidget* parent, int width) : QWidget(parent) {
    setFixedWidth(width);
    setMouseTracking(true);
    // A QWidget subclass paints its style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background-color:black;"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    up_label = MakeLabel(this, QStringLiteral("up_label"));
    down_label = MakeLabel(this, QStringLiteral("down_label"));
    layout->addWidget(up_label, 0, Qt::AlignCenter);
    layout->addWidget(down_label, 0, Qt::AlignCenter);
    ShowType(kCurvePower);
}

void LeftWidget::ShowType(CurveType type) {
    QString high;
    QString low;
    switch (type) {
        case kCurvePower:
            high = QStringLiteral("power_high");
            low = QStringLiteral("power_low");
            break;
        case kCurveVolume:
            high = QStringLiteral("volume_high");
            low = QStringLiteral("volume_low");
            break;
        default:
            // Leaves before any pixmap or `shown` changes, so the images and ShownType() stay in
            // agreement.
            return;
    }
    // The pixmaps are requested at the screen's pixel ratio to stay sharp on scaled displays.
    const qreal ratio = devicePixelRatioF();
    const QString path = QStringLiteral(":/img/params/%1");
    up_label->setPixmap(QIcon(path.arg(high)).pixmap(kLabelImageSize, ratio));
    down_label->setPixmap(QIcon(path.arg(low)).pixmap(kLabelImageSize, ratio));
    shown = type;
}

}  // namespace vynoa
