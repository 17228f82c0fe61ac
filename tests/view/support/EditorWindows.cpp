#include "view/support/EditorWindows.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "view/create/CreateMainWindow.h"

namespace vynoa::test {

void DeleteEditorWindows() {
    QList<QPointer<CreateMainWindow>> editors;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* editor = qobject_cast<CreateMainWindow*>(widget)) {
            editors.append(editor);
        }
    }
    for (const QPointer<CreateMainWindow>& editor : std::as_const(editors)) {
        delete editor.data();
    }
}

}  // namespace vynoa::test
