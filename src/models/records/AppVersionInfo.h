#pragma once
// The newest release offered by the update check (BeanConvertUtils::
// JStr2AppVersionInfo). Shared by std::shared_ptr; made on the network
// thread, read on the UI thread after the hand-over.

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <memory>

#include "models/records/RecordField.h"

namespace vynoa {

class AppVersionInfo {
    VYNOA_FLAG(Forced, forced_, false);
    VYNOA_FIELD(QString, Title, title_, {});
    VYNOA_FIELD(QString, Content, content_, {});
    VYNOA_FIELD(QString, Url, url_, {});
    VYNOA_FIELD(QDateTime, Date, date_, {});
    VYNOA_FIELD(int, Size, size_, 0);
    VYNOA_FIELD(QString, Name, name_, {});
    VYNOA_FIELD(QString, Os, os_, {});
    VYNOA_FIELD(QString, Architecture, architecture_, {});
    VYNOA_FIELD(QString, Package, package_, {});
    VYNOA_FIELD(int, BuildId, build_id_, 0);
    VYNOA_FIELD(QString, Channel, channel_, {});
    VYNOA_FIELD(QString, Md5, md5_, {});
    VYNOA_FIELD(QString, Sha256, sha256_, {});
};

}  // namespace vynoa

Q_DECLARE_METATYPE(std::shared_ptr<vynoa::AppVersionInfo>)
