#pragma once
// Texts of the works lists' rows: duration, relative modification time and
// the singer names; the lists' column titles, and what a row reads as for
// screen readers.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <utility>

namespace vynoa {

// The column titles of the lists' headers.
inline constexpr char kNameTitle[] = "名称";
inline constexpr char kSingersTitle[] = "歌手";
inline constexpr char kDurationTitle[] = "时长";
inline constexpr char kModifyTimeTitle[] = "最后修改时间";
inline constexpr char kKeyPointsTitle[] = "知识点";

// "mm:ss"; minutes keep growing past 99 ("62:05" for 3725 s).
QString FormatDuration(int seconds);

// An earlier day gives "MM-dd"; today (or a later time) gives "刚刚",
// "N秒前", "N分钟前" or "N小时前" measured against `now`.
QString FormatModifyTime(const QDateTime& time, const QDateTime& now = QDateTime::currentDateTime());

// At most three names joined by "、"; a fourth name adds "等" after the third.
QString FormatSingerNames(const QStringList& names);

// A row as a screen reader reads it (the list items' accessible text; the
// row's own widget is not on the accessibility tree): the name, then each
// other column as its title (UTF-8) and what the row shows under it, joined
// by "，" ("歌名，歌手 小岚，时长 02:05"); a column that shows nothing is
// left out.
QString RowAccessibleText(const QString& name, const QList<std::pair<const char*, QString>>& columns);

}  // namespace vynoa
