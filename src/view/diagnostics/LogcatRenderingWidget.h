#pragma once
// The rendering-log window: the lines of the rendering pipeline in a
// read-only view with roomy, fixed-height lines. Whoever creates it connects
// ToolsModuleService::SnSendRenderingLog to SlReceiveRenderingLog; the
// window connects nothing itself. UI thread.

#include <QWidget>

#include <memory>

class QPlainTextEdit;

namespace Ui {
class LogcatRenderingWidget;
}

namespace vynoa {

class LogcatRenderingWidget : public QWidget {
    Q_OBJECT
public:
    explicit LogcatRenderingWidget(QWidget* parent = nullptr);
    ~LogcatRenderingWidget() override;

    QPlainTextEdit* LogView() const;

public slots:
    // Appends one line (the view is emptied first once it holds more than
    // 4096 characters).
    void SlReceiveRenderingLog(QString log);

private:
    std::unique_ptr<::Ui::LogcatRenderingWidget> ui_;
};

}  // namespace vynoa
