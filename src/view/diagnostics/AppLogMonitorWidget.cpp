/*
 * Delays building the form until it is needed: EnsureForm is reached from LogView, from AppendLog
 * through it, and from setVisible(true), and repeat calls return at once.
 */
#include "view/diagnostics/AppLogMonitorWidget.h"

#include "ui_AppLogMonitorWidget.h"
#include "view/diagnostics/LogTextAppend.h"

namespace vynoa {

AppLogMonitorWidget::AppLogMonitorWidget(QWidget* parent) : QWidget(parent) {}

AppLogMonitorWidget::~AppLogMonitorWidget() = default;

void AppLogMonitorWidget::AppendLog(const QString& msg) {
    AppendLogText(LogView(), msg, true);
}

QPlainTextEdit* AppLogMonitorWidget::LogView() const {
    EnsureForm();
    return ui_->log_text;
}

void AppLogMonitorWidget::setVisible(bool visible) {
    // Hiding needs no form. Showing builds it first, so the base class shows a finished window.
    if (visible) {
        EnsureForm();
    }
    QWidget::setVisible(visible);
}

void AppLogMonitorWidget::EnsureForm() const {
    if (ui_) {
        return;
    }
    // The form belongs to this widget; only its construction is put off.
    auto* self = const_cast<AppLogMonitorWidget*>(this);
    ui_ = std::make_unique<::Ui::AppLogMonitorWidget>();
    ui_->setupUi(self);
}

}  // namespace vynoa
