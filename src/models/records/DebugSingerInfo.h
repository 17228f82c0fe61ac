#pragma once
// One voice offered by an internal rendering server.

#include <QString>

#include <memory>

#include "models/records/DebugSingerConf.h"
#include "models/records/RecordField.h"

namespace vynoa {

class DebugSingerInfo {
    VYNOA_FIELD(QString, Name, name_, {});
    VYNOA_FIELD(QString, Description, description_, {});
    VYNOA_FIELD(QString, Example, example_, {});
    VYNOA_FIELD(std::shared_ptr<DebugSingerConf>, Conf, conf_, nullptr);  // null without "conf"
};

}  // namespace vynoa
