#include "view/common/SettingMenu.h"

#include <QAction>

namespace vynoa {

SettingMenu::SettingMenu(QWidget* parent, const QString& style) : QMenu(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(style);
}

QAction* SettingMenu::AddChoice(const QString& text, const QVariant& data, bool current) {
    QAction* action = addAction(text);
    action->setData(data);
    if (current) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

}  // namespace vynoa
