/*
 * Lists the reverb presets and emits the chosen one's id.
 */
#include "view/common/MenuSetReverb.h"

#include <QAction>

#include "view/common/StyleConstants.h"

namespace vynoa {

MenuSetReverb::MenuSetReverb(int type, QWidget* parent)
    : SettingMenu(parent, SettingMenuStyle(11, QStringLiteral("#FF3A3A"))), current_(type) {
    setFixedWidth(86);
    for (int i = 0; i < kReverbPresetNames.size(); ++i) {
        // The position in kReverbPresetNames is the id, so reordering the names changes what is
        // reported; a type outside the list checks nothing.
        AddChoice(kReverbPresetNames[i], i, i == current_);
    }
    connect(this, &QMenu::triggered, this, [this](QAction* action) { emit SelectReverbType(action->data().toInt()); });
}

}  // namespace vynoa
