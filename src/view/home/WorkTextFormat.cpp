/*
 * Turns the values of a work's row into the short texts shown or read aloud for it. The functions
 * keep no state and do not depend on each other.
 */
#include "view/home/WorkTextFormat.h"

namespace vynoa {

QString FormatDuration(int seconds) {
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    // Two is a minimum width, so 125 s gives "02:05" and longer minutes are not cut.
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

QString FormatModifyTime(const QDateTime& time, const QDateTime& now) {
    // Calendar days count, not spans of 24 hours: 23:59 seen at 00:01 the next day already shows
    // as a date.
    const qint64 days = time.date().daysTo(now.date());
    if (days > 0) {
        return time.toString(QStringLiteral("MM-dd"));
    }
    const int secs = time.time().secsTo(now.time());
    // Units are cut, not rounded: on the same day 3599 s gives 59 minutes and 5400 s gives 1 hour.
    if (secs >= 3600) {
        return QString::number(secs / 3600) + QStringLiteral("小时前");
    }
    if (secs >= 60) {
        return QString::number(secs / 60) + QStringLiteral("分钟前");
    }
    if (secs <= 0) {
        return QStringLiteral("刚刚");
    }
    return QString::number(secs) + QStringLiteral("秒前");
}

QString FormatSingerNames(const QStringList& names) {
    const int shown = qMin<qsizetype>(names.size(), 3);
    QString text = names.mid(0, shown).join(QStringLiteral("、"));
    if (names.size() > 3) {
        text += QStringLiteral("等");
    }
    return text;
}

QString RowAccessibleText(const QString& name, const QList<std::pair<const char*, QString>>& columns) {
    QStringList parts{name};
    for (const auto& [title, text] : columns) {
        if (!text.isEmpty()) {
            parts << QString::fromUtf8(title) + QLatin1Char(' ') + text;
        }
    }
    return parts.join(QStringLiteral("，"));
}

}  // namespace vynoa
