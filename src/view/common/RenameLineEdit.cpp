#include "view/common/RenameLineEdit.h"

#include <QKeyEvent>

#include "view/common/StyleConstants.h"

namespace vynoa {

RenameLineEdit::RenameLineEdit(QWidget* parent) : QLineEdit(parent) {
    setContextMenuPolicy(Qt::NoContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(kRenameEditStyle);
}

void RenameLineEdit::StartRename(const QString& text) {
    result_text_ = text;
    setText(text);
    setVisible(true);
    selectAll();
    setFocus(Qt::OtherFocusReason);
}

void RenameLineEdit::FinishRename() {
    result_text_ = text();
    setVisible(false);
    clear();
}

void RenameLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Hidden before the line edit sees the key: the caller's
        // editingFinished then finds it hidden and keeps the old name.
        setVisible(false);
        clear();
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace vynoa
