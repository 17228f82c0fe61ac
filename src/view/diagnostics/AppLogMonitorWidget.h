#pragma once
// The application log window: one read-only text view of log lines, dark.
// Owned by AppMonitorControl, hidden until somebody shows it. UI thread.
// Its form is built by the first line, look at the view or show, not at
// start-up.

#include <QWidget>

#include <memory>

class QPlainTextEdit;

namespace Ui {
class AppLogMonitorWidget;
}

namespace vynoa {

class AppLogMonitorWidget : public QWidget {
    Q_OBJECT
public:
    explicit AppLogMonitorWidget(QWidget* parent = nullptr);
    ~AppLogMonitorWidget() override;

    // Appends the line and shows it at once (the view is emptied first once
    // it holds more than 4096 characters).
    void AppendLog(const QString& msg);

    QPlainTextEdit* LogView() const;

    void setVisible(bool visible) override;

private:
    void EnsureForm() const;

    // Null until EnsureForm.
    mutable std::unique_ptr<::Ui::AppLogMonitorWidget> ui_;
};

}  // namespace vynoa
