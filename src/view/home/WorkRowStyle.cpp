#include "view/home/WorkRowStyle.h"

namespace vynoa {

const QString kWorkRowLabelStyle = QStringLiteral("font-size:10px;\ncolor:#dbffffff;");
// The pictures are named with their suffix: a style sheet's image becomes an
// icon, which for a name without one asks the MIME database what the file
// is, for every check box styled so.
const QString kWorkRowCheckBoxStyle = QStringLiteral(
    "QCheckBox::indicator{width:16px;height:16px;}"
    "QCheckBox::indicator:unchecked{image:url(:/img/tips/uncheck_fade1.svg);}"
    "QCheckBox::indicator:checked{image:url(:/img/tips/cb_checked_openmusic.svg);}");

}  // namespace vynoa
