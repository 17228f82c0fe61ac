#pragma once
// One chat request; travels by value.

#include <QMetaType>
#include <QString>

#include "models/records/RecordField.h"

namespace vynoa {

class ChatRequestInfo {
    VYNOA_FIELD(QString, Chatter, chatter_, {});  // id of the chat partner asked
    VYNOA_FIELD(QString, Text, text_, {});
};

}  // namespace vynoa

Q_DECLARE_METATYPE(vynoa::ChatRequestInfo)
