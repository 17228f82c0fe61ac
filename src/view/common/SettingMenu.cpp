/*
 * Sets up the shared look of the choice menus and appends their entries, returning each action,
 * still owned by the menu, for the subclass to use further.
 */
#include "view/common/SettingMenu.h"

#include <QAction>

#include "view/common/FramelessWindow.h"

namespace vynoa {

SettingMenu::SettingMenu(QWidget* parent, const QString& style) : QMenu(parent) {
    SetUpFramelessWindow(this, FramelessWindowKind::kWindow);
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
