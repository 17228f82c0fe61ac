#pragma once
// The read-only list of the editor's keyboard shortcuts, opened from the
// menu entry "快捷键" without a parent and run with exec(): 31 rows in six
// groups with a thin gap between groups. It binds no keys and reacts to no
// row; the close button rejects. The command keys come from EditorKeys, so
// the list shows what the menus bind; the piano roll's own keys are listed
// as they are bound there. Deletes itself on close.

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

#include "view/create/ShortcutKeyItem.h"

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
    // other lengths stay as they are.
    static ShortcutKeyItem MakeKeyItem(const QString& name, QString key);

private:
    void InitKeyList();
    void AddKeyItems(const QList<ShortcutKeyItem>& items);

    std::unique_ptr<::Ui::ShortcutKeyShowDialog> ui_;
};

}  // namespace vynoa
