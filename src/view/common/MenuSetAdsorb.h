#pragma once
// The snap division menu: "1/4" ... "1/128", the open work's grid division
// checked. One showing.

#include "view/common/SettingMenu.h"

namespace vynoa {

class MenuSetAdsorb : public SettingMenu {
    Q_OBJECT
public:
    explicit MenuSetAdsorb(QWidget* parent = nullptr);

    static const QStringList& Items();

signals:
    void SelectAdsorb(QString string);
    // Declared for the callers; this menu offers no custom entry.
    void StartCustom();
};

}  // namespace vynoa
