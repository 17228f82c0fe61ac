/*
 * Converts the columns of a works record to and from stored values and builds a record from a
 * recent-project entry. The functions keep no state. Time texts go through ParseIsoTime, so
 * reading, upgrading and importing agree on what counts as a time, and singers are joined and
 * split with one separator.
 */
#include "models/database/WorkInfoRow.h"

#include <QFileInfo>

#include "vynoa_config.pb.h"

namespace vynoa {
namespace {

const QString kSingerSeparator = QStringLiteral("&");

QDateTime ParseIsoTime(const QString& text) {
    // Qt::ISODate reads fractions of a second as well as whole seconds.
    return QDateTime::fromString(text.trimmed(), Qt::ISODate);
}

}  // namespace

QString WorkInfoRow::JoinSingers(const QStringList& singers) {
    const QString joined = singers.join(kSingerSeparator);
    return joined.isNull() ? QString(QLatin1String("")) : joined;
}

QStringList WorkInfoRow::SplitSingers(const QString& text) {
    // Splitting an empty text with KeepEmptyParts would give a list of one empty name, so "no
    // singers" needs its own case.
    return text.isEmpty() ? QStringList() : text.split(kSingerSeparator, Qt::KeepEmptyParts);
}

QVariant WorkInfoRow::StoredTime(const QDateTime& time) {
    if (!time.isValid()) {
        return QVariant(QMetaType::fromType<QString>());
    }
    // 10:30 at two hours ahead of UTC is stored as 08:30:00.000Z.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime WorkInfoRow::ReadTime(const QVariant& stored) {
    const QDateTime time = ParseIsoTime(stored.toString());
    return time.isValid() ? time.toLocalTime() : QDateTime();
}

QVariant WorkInfoRow::NormalisedTime(const QVariant& stored) {
    // A null of string type passes this test, but its empty text does not parse, so it also comes
    // back unchanged.
    if (stored.typeId() != QMetaType::QString) {
        return stored;
    }
    const QDateTime time = ParseIsoTime(stored.toString());
    return time.isValid() ? StoredTime(time) : stored;
}

QString WorkInfoRow::SingersFromSetting(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return JoinSingers(value.toStringList());
    case QMetaType::QVariantList: {
        QStringList names;
        for (const QVariant& item : value.toList()) {
            // One item that is not text discards the whole list, including names already gathered.
            if (item.typeId() != QMetaType::QString) {
                return QString(QLatin1String(""));
            }
            names << item.toString();
        }
        return JoinSingers(names);
    }
    default:
        return QString(QLatin1String(""));
    }
}

std::shared_ptr<UserWorkInfo> WorkInfoRow::FromRecentProject(const proto::RecentProject& project,
                                                             const QString& singers_text) {
    auto info = std::make_shared<UserWorkInfo>();
    info->SetPath(QString::fromStdString(project.file_path()));
    bool is_number = false;
    const int duration = QString::fromStdString(project.duration()).trimmed().toInt(&is_number, 10);
    // " 42 " gives 42; "4.5", "-3" and a number too large for int give 0.
    info->SetDuration(is_number && duration > 0 ? duration : 0);
    QDateTime time = ParseIsoTime(QString::fromStdString(project.last_modify_time()));
    if (!time.isValid()) {
        // The time is required by the table; rather than lose the entry, it
        // takes the file's own time (or the oldest time, listing it last).
        const QFileInfo file(info->GetPath());
        // The empty path is tested first, so an entry without one goes straight to the epoch.
        time = !info->GetPath().isEmpty() && file.exists() ? file.lastModified()
                                                          : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    }
    info->SetModifyTime(time.toLocalTime());
    info->SetSingers(SplitSingers(singers_text));
    return info;
}

}  // namespace vynoa
