/*
 * Offers a fixed list of snap divisions, checks the open work's one and emits the chosen text.
 */
#include "view/common/MenuSetAdsorb.h"

#include <QAction>

#include "models/works/WorkServices.h"
#include "view/common/StyleConstants.h"
#include "works/bean/Work.h"

namespace vynoa {

const QStringList& MenuSetAdsorb::Items() {
    static const QStringList items{"1/4", "1/8", "1/16", "1/32", "1/64", "1/128"};
    return items;
}

MenuSetAdsorb::MenuSetAdsorb(QWidget* parent) : SettingMenu(parent, SettingMenuStyle(13, QStringLiteral("#FF3A3A"))) {
    setFixedWidth(80);
    QString current;
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        // 16 cells give "1/16", which checks the third entry; without an open work, or with a
        // number not listed, nothing is checked.
        current = QStringLiteral("1/%1").arg(work->GetPianoCells());
    }
    for (const QString& item : Items()) {
        AddChoice(item, item, item == current);
    }
    connect(this, &QMenu::triggered, this, [this](QAction* action) { emit SelectAdsorb(action->data().toString()); });
}

}  // namespace vynoa
