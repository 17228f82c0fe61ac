#pragma once
// The read-only list of the editor's keyboard shortcuts, opened from the
// menu entry "快捷键" without a parent and run with exec(): every command of
// the editor's key table (EditorKeys), which is what binds the keys, one row
// each in seven groups with a thin gap between groups, so the list shows
// exactly the keys that act. It binds no keys and reacts to no row; it
// opens with the focus on the list, which the arrows, the page keys, Home
// and End scroll; Return, the close button and Escape close it. Deletes
// itself on close.

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

#include "view/create/ShortcutKeyItem.h"

class QKeySequence;

namespace Ui {
class ShortcutKeyShowDialog;
}

namespace vynoa {

class ShortcutKeyShowDialog : public QDialog {
    Q_OBJECT
public:
    explicit ShortcutKeyShowDialog(QWidget* parent = nullptr);
    ~ShortcutKeyShowDialog() override;

    // The row with its key text as the key cap shows it, on one line: "暂无"
    // for no key, any other text as it is ("Space", "Esc", "F1": a label
    // draws a carriage return as a blank, never as a line break).
    static ShortcutKeyItem MakeKeyItem(const QString& name, QString key);
    // The key cap's text of a command's keys: each key in portable text
    // (Backspace and Delete as "back" and "del"), several in the order of
    // their key codes, with " / " between them.
    static QString KeyCapText(const QList<QKeySequence>& keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitKeyList();
    // The rows in order; a thin gap follows each row listed in `group_ends`.
    void AddKeyItems(const QList<ShortcutKeyItem>& items, const QList<int>& group_ends);

    std::unique_ptr<::Ui::ShortcutKeyShowDialog> ui_;
};

}  // namespace vynoa
