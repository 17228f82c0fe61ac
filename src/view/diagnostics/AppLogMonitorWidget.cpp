#include "view/diagnostics/AppLogMonitorWidget.h"

#include "ui_AppLogMonitorWidget.h"
#include "view/diagnostics/LogTextAppend.h"

namespace vynoa {

AppLogMonitorWidget::AppLogMonitorWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::AppLogMonitorWidget>()) {
    ui_->setupUi(this);
}

AppLogMonitorWidget::~AppLogMonitorWidget() = default;

void AppLogMonitorWidget::AppendLog(const QString& msg) {
    AppendLogText(ui_->log_text, msg, true);
}

QPlainTextEdit* AppLogMonitorWidget::LogView() const {
    return ui_->log_text;
}

}  // namespace vynoa
