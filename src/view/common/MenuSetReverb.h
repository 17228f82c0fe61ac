#pragma once
// The reverb preset menu: the preset names, the preset with id `type`
// checked; the choice is reported as the preset id. One showing.

#include "view/common/SettingMenu.h"

namespace vynoa {

class MenuSetReverb : public SettingMenu {
    Q_OBJECT
public:
    explicit MenuSetReverb(int type, QWidget* parent = nullptr);

signals:
    void SelectReverbType(int type);

private:
    int current_;
};

}  // namespace vynoa
