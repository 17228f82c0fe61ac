/*
 * Sets up the rendering log's line spacing once, then leaves appending to AppendLogText, which
 * carries that block format over when it empties the view.
 */
#include "view/diagnostics/LogcatRenderingWidget.h"

#include <QTextBlockFormat>
#include <QTextCursor>

#include "ui_LogcatRenderingWidget.h"
#include "view/diagnostics/LogTextAppend.h"

namespace vynoa {

namespace {
constexpr int kLineHeightPx = 40;
constexpr int kLineBottomMarginPx = 20;
}  // namespace

LogcatRenderingWidget::LogcatRenderingWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::LogcatRenderingWidget>()) {
    ui_->setupUi(this);
    // Lines inserted later continue the format of the block they start in.
    QTextBlockFormat format;
    format.setLineHeight(kLineHeightPx, QTextBlockFormat::FixedHeight);
    format.setBottomMargin(kLineBottomMarginPx);
    // textCursor() returns a copy. The format goes into the document's first, still empty block,
    // and each later line break starts a block with the same format.
    QTextCursor cursor = ui_->logcat_et_->textCursor();
    cursor.setBlockFormat(format);
    ui_->logcat_et_->setTextCursor(cursor);
}

LogcatRenderingWidget::~LogcatRenderingWidget() = default;

QPlainTextEdit* LogcatRenderingWidget::LogView() const {
    return ui_->logcat_et_;
}

// No immediate repaint here: the line appears with the next normal paint.
void LogcatRenderingWidget::SlReceiveRenderingLog(QString log) {
    AppendLogText(ui_->logcat_et_, log, false);
}

}  // namespace vynoa
