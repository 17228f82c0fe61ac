#pragma once
// The read-only list of the editor's keyboard shortcuts, opened from the
// menu entry "快捷键" without a parent and run with exec(): every command of
// the editor's key table (EditorKeys), which is what binds the keys, one row
// each in seven groups with a thin gap between groups, so the list shows
// exactly the keys that act. It binds no keys and reacts to no row; the
// close button rejects. Deletes itself on close.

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

    // The row with its key text made fit for the narrow key cap ("\r" breaks
    // a line): "暂无" for no key; a text of 2 or 3 characters is stacked one
    // character a line, one of 5 keeps only its last two together; texts of
    // other lengths, and texts already broken into lines, stay as they are.
    static ShortcutKeyItem MakeKeyItem(const QString& name, QString key);
    // The key cap's text of a command's keys: each key in portable text
    // (Backspace and Delete as "back" and "del"), several in the order of
    // their key codes, one a line with "/" between them.
    static QString KeyCapText(const QList<QKeySequence>& keys);

private:
    void InitKeyList();
    // The rows in order; a thin gap follows each row listed in `group_ends`.
    void AddKeyItems(const QList<ShortcutKeyItem>& items, const QList<int>& group_ends);

    std::unique_ptr<::Ui::ShortcutKeyShowDialog> ui_;
};

}  // namespace vynoa
