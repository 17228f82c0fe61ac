#pragma once
// The editor's one table of command keys. The menu bar binds its actions
// from it, the top toolbar's undo and redo name their keys from it and the
// shortcut list shows it, so what the list says is what the keys do.
//
// A "standard" key is the platform's first binding of that QKeySequence
// standard key, with two fixed exceptions: redo is Ctrl+Y (some Linux key
// schemes bind standard Redo to Ctrl+Shift+Z, which undo also answers to,
// and one key on two actions fires neither), and quit has no key. No two
// commands share a key.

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
    // Every command of the table, in declaration order.
    static QList<EditorCommand> AllCommands();
};

}  // namespace vynoa
