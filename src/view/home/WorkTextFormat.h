#pragma once
// Texts of the works lists' rows: duration, relative modification time and
// the singer names.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vynoa {

// "mm:ss"; minutes keep growing past 99 ("62:05" for 3725 s).
QString FormatDuration(int seconds);

// An earlier day gives "MM-dd"; today (or a later time) gives "刚刚",
// "N秒前", "N分钟前" or "N小时前" measured against `now`.
QString FormatModifyTime(const QDateTime& time, const QDateTime& now = QDateTime::currentDateTime());

// At most three names joined by "、"; a fourth name adds "等" after the third.
QString FormatSingerNames(const QStringList& names);

}  // namespace vynoa
