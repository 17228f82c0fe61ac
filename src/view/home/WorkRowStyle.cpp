#include "view/home/WorkRowStyle.h"

namespace vynoa {

const QString kWorkRowLabelStyle = QStringLiteral("font-size:10px;\ncolor:#dbffffff;");
const QString kWorkRowCheckBoxStyle = QStringLiteral(
    "QCheckBox::indicator{width:16px;height:16px;}"
    "QCheckBox::indicator:unchecked{image:url(:img/tips/uncheck_fade1);}"
    "QCheckBox::indicator:checked{image:url(:img/tips/cb_checked_openmusic);}");

}  // namespace vynoa
