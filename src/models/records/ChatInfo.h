#pragma once
// One message of the chat panel. Shared by std::shared_ptr.

#include <QMetaType>
#include <QString>

#include <memory>

#include "models/records/RecordField.h"

namespace vynoa {

class ChatInfo {
    VYNOA_FIELD(QString, ChatterId, chatter_id_, {});  // empty on the user's own messages
    VYNOA_FIELD(QString, AvatarPath, avatar_path_, {});
    VYNOA_FIELD(QString, Message, message_, {});
    VYNOA_FLAG(Self, is_self_, false);
};

}  // namespace vynoa

Q_DECLARE_METATYPE(std::shared_ptr<vynoa::ChatInfo>)
