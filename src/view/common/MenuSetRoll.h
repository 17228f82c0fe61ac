#pragma once
// How the piano keyboard names its keys: "显示音名" (note names, 0) or
// "显示唱名" (solfège, 1). The choice is stored in the settings before it is
// reported. One showing.

#include "view/common/SettingMenu.h"

namespace vynoa {

class MenuSetRoll : public SettingMenu {
    Q_OBJECT
public:
    explicit MenuSetRoll(QWidget* parent = nullptr);

    // Where the choice is kept: group "preferences" of setting.ini.
    static constexpr const char* kGroup = "preferences";
    static constexpr const char* kKey = "preferences_roll_type";

signals:
    void SetRollType(int type);
};

}  // namespace vynoa
