/*
 * Creates the panel and its layout and returns plain pointers; Qt parenting owns both.
 */
#include "view/home/DarkCardBody.h"

#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace vynoa {

DarkCardBody MakeDarkCardBody(const QString& name, QWidget* parent) {
    DarkCardBody body;
    body.widget = new QWidget(parent);
    body.widget->setObjectName(name);
    body.widget->setAttribute(Qt::WA_StyledBackground);
    body.widget->setStyleSheet(
        QStringLiteral("#%1 { background-color: #24282C; border-bottom-left-radius: 4px;"
                       " border-bottom-right-radius: 4px; }")
            .arg(name));
    body.layout = new QVBoxLayout(body.widget);
    // Margins keep the style's defaults; a caller that wants its rows flush sets them itself.
    body.layout->setSpacing(0);
    return body;
}

}  // namespace vynoa
