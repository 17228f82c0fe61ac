#include "view/create/PlaceholderView.h"

namespace vynoa {

PlaceholderView::PlaceholderView(const QString& object_name, QWidget* parent) : QWidget(parent) {
    setObjectName(object_name);
    // A plain QWidget paints its style sheet background only with this set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("background-color:#282C30;"));
}

}  // namespace vynoa
