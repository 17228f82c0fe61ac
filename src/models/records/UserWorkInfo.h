#pragma once
// One entry of the local works list (one row of the works database).
// Shared by std::shared_ptr; after the database hands it over only the works
// centre changes it, on the UI thread.

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>

#include "models/records/RecordField.h"

namespace vynoa {

class UserWorkInfo {
    VYNOA_FIELD(int, Id, id_, -1);  // -1 until the database assigned a row id
    VYNOA_FIELD(QString, Path, path_, {});
    VYNOA_FIELD(int, Duration, duration_, 0);  // whole seconds
    VYNOA_FIELD(QDateTime, ModifyTime, modify_time_, {});
    VYNOA_FIELD(QStringList, Singers, singers_, {});
};

}  // namespace vynoa

Q_DECLARE_METATYPE(std::shared_ptr<vynoa::UserWorkInfo>)
Q_DECLARE_METATYPE(QList<std::shared_ptr<vynoa::UserWorkInfo>>)
