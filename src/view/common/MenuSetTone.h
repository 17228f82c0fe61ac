#pragma once
// The key menu: the twelve major and twelve minor keys. The current key is
// the constructor's text, or the open work's first key when the text is
// empty. One showing.

#include "view/common/SettingMenu.h"

namespace vynoa {

class MenuSetTone : public SettingMenu {
    Q_OBJECT
public:
    explicit MenuSetTone(QWidget* parent = nullptr, const QString& current = QString());

    static const QStringList& Items();

signals:
    void SetTone(QString tone);

private:
    QString current_;
};

}  // namespace vynoa
