#pragma once
// The widget of one row of the shortcut list: the name on the left, the key
// text in a small key cap on the right. Disabled: it only displays.

#include <QWidget>

#include <memory>

#include "view/create/ShortcutKeyItem.h"

namespace Ui {
class ItemShortCutKeyShow;
}

namespace vynoa {

class ItemShortCutKeyShow : public QWidget {
    Q_OBJECT
public:
    explicit ItemShortCutKeyShow(const ShortcutKeyItem& item, QWidget* parent = nullptr);
    ~ItemShortCutKeyShow() override;

private:
    const ShortcutKeyItem item;
    std::unique_ptr<::Ui::ItemShortCutKeyShow> ui_;
};

}  // namespace vynoa
