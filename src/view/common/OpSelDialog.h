#pragma once
// Asks one question with two answers, "取消" and "确定": a frameless dark
// card with a title strip and a close button. "确定" accepts (result 1);
// "取消", the close button and Escape reject (result 0). Only "取消" also
// emits SnDeclined first, for a question whose dismissal without an answer
// means "not now". It deletes itself when it closes, so callers build it on
// the heap, show it once (open() and `finished`, or exec()) and keep no
// pointer.

#include <QDialog>
#include <QString>

#include <memory>

namespace vynoa {

namespace Ui {
class OpSelDialog;
}

class OpSelDialog : public QDialog {
    Q_OBJECT
public:
    OpSelDialog(const QString& title, const QString& content, QWidget* parent = nullptr);
    ~OpSelDialog() override;

signals:
    // "取消" was clicked; emitted just before the dialog rejects.
    void SnDeclined();

private slots:
    void confirm();
    void cancel();

private:
    std::unique_ptr<Ui::OpSelDialog> ui_;
    QString title_;
    QString content_;
};

}  // namespace vynoa
