#pragma once
// One service of an internal rendering server (base metadata, addition
// metadata or wave): the three share one shape.

#include <QString>
#include <QStringList>

#include "models/records/RecordField.h"

namespace vynoa {

class DebugServiceInfo {
    VYNOA_FIELD(QString, Endpoint, endpoint_, {});  // host:port, what an endpoint-change request carries
    VYNOA_FIELD(QStringList, Types, types_, {});
    VYNOA_FIELD(QString, Version, version_, {});
    VYNOA_FIELD(QString, Description, description_, {});
    VYNOA_FIELD(QStringList, Owners, owners_, {});
};

using DebugMeta0Info = DebugServiceInfo;
using DebugMeta1Info = DebugServiceInfo;
using DebugWaveInfo = DebugServiceInfo;

}  // namespace vynoa
