#pragma once
// One entry of the internal rendering-server list shown in the developer's
// server choice dialog. Shared by std::shared_ptr; after the hand-over only
// that dialog changes it (the checked flag), on the UI thread.

#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

#include "models/records/DebugServiceInfo.h"
#include "models/records/DebugSingerInfo.h"
#include "models/records/RecordField.h"

namespace vynoa {

class DebugServerInfo {
    VYNOA_FIELD(QString, Description, description_, {});
    VYNOA_FIELD(std::shared_ptr<DebugMeta0Info>, Meta0, meta0_, nullptr);  // null without "meta0"
    VYNOA_FIELD(std::shared_ptr<DebugMeta1Info>, Meta1, meta1_, nullptr);  // null without "meta1"
    VYNOA_FIELD(std::shared_ptr<DebugWaveInfo>, Wave, wave_, nullptr);     // null without "wave"
    VYNOA_FIELD(QList<std::shared_ptr<DebugSingerInfo>>, Singers, singers_, {});
    VYNOA_FIELD(QString, Source, source_, {});
    VYNOA_FLAG(Checked, checked_, false);  // chosen in the dialog; not part of the JSON
};

}  // namespace vynoa

Q_DECLARE_METATYPE(std::shared_ptr<vynoa::DebugServerInfo>)
Q_DECLARE_METATYPE(QList<std::shared_ptr<vynoa::DebugServerInfo>>)
