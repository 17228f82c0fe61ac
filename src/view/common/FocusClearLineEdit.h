#pragma once
// The small typing box a volume, pan or reverb control opens on a
// double-click (or on Return). Typing ends on Enter or on a mouse press
// anywhere else in the application (the press still reaches its target);
// each loss of focus reports the text once.

#include <QLineEdit>
#include <QPointer>
#include <QString>

namespace vynoa {

class FocusClearLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FocusClearLineEdit(QWidget* parent = nullptr);
    ~FocusClearLineEdit() override;

    // Shows the box with `text` all selected and gives it the focus; Enter
    // gives the focus to `focus_after` (a control a key opened the box
    // from), else takes it away.
    void StartTyping(const QString& text, QWidget* focus_after = nullptr);

signals:
    // The text, on every loss of the keyboard focus.
    void CommitValue(QString value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Installed on the application only while the box has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool watching = false;
    QPointer<QWidget> focus_after;
};

}  // namespace vynoa
