#pragma once
// The editor's one table of command keys. The menu bar binds its actions
// from it, the top toolbar's undo and redo name their keys from it and the
// shortcut list shows it, so what the list says is what the keys do.
//
// A "standard" key is the platform's first binding of that QKeySequence
// standard key, with two fixed exceptions: redo is Ctrl+Y and Ctrl+Shift+Z
// (the redo key of Linux desktops, whatever the key scheme puts first), and
// quit has no key. No two commands share a key (one key on two actions fires
// neither).

#include <QKeySequence>
#include <QList>
#include <QString>

namespace vynoa {

enum class EditorCommand {
    kNew,
    kOpen,
    kSave,
    kSaveAs,
    kQuit,
    kPreferences,
    kSelectAll,
    kDeselect,
    kUndo,
    kRedo,
    kCut,
    kCopy,
    kPaste,
    kClone,
    kDelete,
    kSplit,
};

class EditorKeys {
public:
    // Every key of the command, the one to show first; empty when the
    // command has no key on this platform.
    static QList<QKeySequence> Bindings(EditorCommand command);
    // The first binding in portable text ("Ctrl+Z"); empty without a key.
    static QString KeyText(EditorCommand command);
    // Every binding in portable text, joined by `separator`.
    static QString AllKeysText(EditorCommand command, const QString& separator);
    // Every command of the table, in declaration order.
    static QList<EditorCommand> AllCommands();
};

}  // namespace vynoa
