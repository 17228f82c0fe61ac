#pragma once
// How one works-list record is kept in a row of the works table, and how an
// entry of the settings file's recent-project list becomes a record.
//
// modify_time is stored as UTC ISO 8601 text with milliseconds
// ("2024-05-01T08:30:00.000Z"), so the text order of the column is time
// order whatever the machine's zone; it reads back as local time. Rows of
// older databases hold local time without an offset, which reads back as
// local time too (and which the schema upgrade rewrites in UTC).

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "models/records/UserWorkInfo.h"

namespace vynoa {

namespace proto {
class RecentProject;
}

class WorkInfoRow {
public:
    // Singers joined with "&"; an empty (never null) text for none, since a
    // null text would be stored as SQL NULL.
    static QString JoinSingers(const QStringList& singers);
    // Split at "&", empty parts kept; an empty text gives no singers.
    static QStringList SplitSingers(const QString& text);

    // The stored form of a time; a null value (SQL NULL) for an invalid one.
    static QVariant StoredTime(const QDateTime& time);
    // A stored time as local time; invalid when the text is not ISO 8601.
    static QDateTime ReadTime(const QVariant& stored);
    // A stored value in the current form: text that reads as a time is
    // rewritten in UTC; anything else is returned unchanged.
    static QVariant NormalisedTime(const QVariant& stored);

    // The singers text of a per-project settings value: a text as it is, a
    // list of texts joined with "&", anything else the empty text.
    static QString SingersFromSetting(const QVariant& value);

    // A record for one recent project of the settings file: the path, the
    // duration (0 unless it is a non-negative decimal integer), the time (an
    // ISO 8601 text; when it is missing or not one, the project file's own
    // modification time, or the epoch when there is no such file), and
    // `singers_text` split into singers. Id -1.
    static std::shared_ptr<UserWorkInfo> FromRecentProject(const proto::RecentProject& project,
                                                           const QString& singers_text);
};

}  // namespace vynoa
