#pragma once
// Base of the single-choice menus (MenuCommon and the MenuSet... menus): one
// showing each (they delete themselves when they close), frameless and
// translucent, and at most one entry checked: the current choice. Every
// entry carries its choice in the action's data.

#include <QMenu>
#include <QVariant>

namespace vynoa {

class SettingMenu : public QMenu {
    Q_OBJECT
protected:
    SettingMenu(QWidget* parent, const QString& style);

    // Appends an entry with `text` and `data`; only the current one is made
    // checkable (and checked), so the others show no check mark at all.
    QAction* AddChoice(const QString& text, const QVariant& data, bool current);
};

}  // namespace vynoa
