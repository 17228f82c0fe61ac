#pragma once
// The line edit a works-list row lays over its name label to rename a work
// in place. The caller's protocol:
//
//     edit->raise();
//     edit->StartRename(name);
//     // on edit->editingFinished:
//     edit->lower();
//     if (edit->isVisible()) edit->FinishRename();
//     report(edit->ResultText());
//
// Enter (or leaving the field) keeps the new name. Escape hides the edit
// first, so the report carries the name from before the rename.

#include <QLineEdit>
#include <QString>

namespace vynoa {

class RenameLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit RenameLineEdit(QWidget* parent = nullptr);

    // Shows `text` selected, with the keyboard focus; it is also the result
    // until FinishRename.
    void StartRename(const QString& text);
    // Keeps the edited text as the result, hides the edit and clears it.
    void FinishRename();

    // The name as last kept.
    const QString& ResultText() const { return result_text_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString result_text_;
};

}  // namespace vynoa
