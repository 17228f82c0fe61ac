#pragma once
// The general text-input dialog: a title, a multi-line plain-text field and
// "取消" / "确定". It validates nothing: "确定" hands the field's text, exactly
// as typed, to the opener through ConfirmContent and then accepts; so does
// Ctrl+Return in the field, where Return breaks a line, Tab leaves for the
// buttons and Ctrl+Tab writes a tab. "取消", the close button and Escape
// close it without a word. It deletes itself
// when it closes, so openers build it on the heap without a parent, set the
// title and content, connect ConfirmContent, run exec() and keep no pointer.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class OpEditDialog;
}

namespace vynoa {

class OpEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit OpEditDialog(QWidget* parent = nullptr);
    ~OpEditDialog() override;

    void SetTitle(const QString& title);
    // Shown as plain text whatever it looks like, and fully selected so that
    // the first keystroke replaces it.
    void SetContent(const QString& content);

signals:
    void ConfirmContent(QString content);

private slots:
    void confirm();
    void cancel();

private:
    std::unique_ptr<::Ui::OpEditDialog> ui_;
};

}  // namespace vynoa
