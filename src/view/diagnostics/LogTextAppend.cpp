#include "view/diagnostics/LogTextAppend.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace vynoa {

void AppendLogText(QPlainTextEdit* view, const QString& line, bool repaint_now) {
    // The character count includes the document's closing paragraph mark.
    if (view->document()->characterCount() - 1 > kLogViewLimit) {
        // The lines keep their block format (the rendering log's line
        // height) across the clear.
        const QTextBlockFormat format = view->textCursor().blockFormat();
        view->clear();
        QTextCursor fresh = view->textCursor();
        fresh.setBlockFormat(format);
        view->setTextCursor(fresh);
    }
    QTextCursor cursor = view->textCursor();
    cursor.insertText(line + QLatin1Char('\n'));
    if (repaint_now) {
        view->repaint();
    }
    view->moveCursor(QTextCursor::End);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

}  // namespace vynoa
