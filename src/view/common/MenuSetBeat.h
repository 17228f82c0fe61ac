#pragma once
// The time-signature menu: six common signatures and "自定义" (custom). The
// current signature is the constructor's text, or the open work's first one
// when the text is empty; "自定义" is checked when it is none of the six.
// One showing.

#include "view/common/SettingMenu.h"

namespace vynoa {

class MenuSetBeat : public SettingMenu {
    Q_OBJECT
public:
    explicit MenuSetBeat(QWidget* parent = nullptr, const QString& current = QString());

    static const QStringList& Items();  // the six signatures, without "自定义"

signals:
    void SelectBeat(QString string);
    // "自定义" was chosen: the caller asks for the signature.
    void StartCustom();

private:
    QString current_;
};

}  // namespace vynoa
