#include "view/common/MenuSetRoll.h"

#include <QAction>

#include "models/provider/ModelProvider.h"
#include "view/common/StyleConstants.h"

namespace vynoa {

MenuSetRoll::MenuSetRoll(QWidget* parent) : SettingMenu(parent, SettingMenuStyle(13, QStringLiteral("#55BEF0"))) {
    setFixedWidth(105);
    // A stored value other than 0 or 1 checks neither entry.
    const int current = ModelProvider::GetInstance()->GetIntValue(kGroup, kKey, 0);
    AddChoice(tr("显示音名"), 0, current == 0);
    AddChoice(tr("显示唱名"), 1, current == 1);
    connect(this, &QMenu::triggered, this, [this](QAction* action) {
        const int type = action->data().toInt();
        // Stored first: the piano roll may read the setting when it hears the signal.
        ModelProvider::GetInstance()->SetValue(kGroup, kKey, type);
        emit SetRollType(type);
    });
}

}  // namespace vynoa
