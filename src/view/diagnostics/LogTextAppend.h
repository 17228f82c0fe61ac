#pragma once
// Appends one line to a log view (the application and rendering log
// windows). A view whose text has grown past kLogViewLimit characters is
// emptied first: the old lines go at once rather than being trimmed, so the
// view never holds much more than the limit. The newest line is left in
// sight (cursor at the end, scroll bar at its maximum).

#include <QString>

class QPlainTextEdit;

namespace vynoa {

constexpr int kLogViewLimit = 4096;

// `repaint_now` repaints the view before returning, for a window that must
// show a line even while the UI thread stays busy.
void AppendLogText(QPlainTextEdit* view, const QString& line, bool repaint_now);

}  // namespace vynoa
