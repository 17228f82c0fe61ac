#pragma once
// The editor's one table of keys: every key that does something in the
// editor window is bound from here. The menu bar and the file actions bind
// the commands, the top toolbar its play key, the piano toolbar its snap,
// grid, mode and tool keys and the piano view its note keys; the shortcut
// list shows the same table, so what the list says is what the keys do.
//
// Every key is the program's own, the same on every desktop: none is taken
// from the platform's key scheme, whose standard keys differ between
// desktops and are empty where no desktop session names them (save-as
// under a bare window manager). The file and edit keys are the usual ones
// (Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+Shift+S, Ctrl+Z; redo Ctrl+Y and
// Ctrl+Shift+Z; preferences Ctrl+,); quit has no key. No two commands share
// a key (one key on two actions fires neither).

#include <QKeyCombination>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <array>

namespace vynoa {

enum class EditorCommand {
    // The menus (window-wide).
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
    // The top toolbar (window-wide).
    kPlayPause,
    // The piano toolbar (window-wide).
    kSnap,
    kGrid4,
    kGrid8,
    kGrid16,
    kGrid32,
    kGrid64,
    kGrid128,
    kTriplets,
    kPitchMode,
    kPhonemeMode,
    kParamsMode,
    kPointerTool,
    kPenTool,
    kEraserTool,
    kCutTool,
    kAnchorTool,
    kVibratoTool,
    // The piano view (only while it has the keyboard focus).
    kBreath,
    kSemitoneUp,
    kOctaveUp,
    kSemitoneDown,
    kOctaveDown,
    kStepLeft,
    kStepRight,
};

class EditorKeys {
public:
    // The grid keys in the order of the divisions they choose (4 to 128
    // cells per whole note).
    static constexpr std::array<EditorCommand, 6> kGridCommands{
        EditorCommand::kGrid4,  EditorCommand::kGrid8,  EditorCommand::kGrid16,
        EditorCommand::kGrid32, EditorCommand::kGrid64, EditorCommand::kGrid128,
    };

    // Every key of the command, the one to show first; empty when the
    // command has no key.
    static QList<QKeySequence> Bindings(EditorCommand command);
    // The first binding in portable text ("Ctrl+Z"); empty without a key.
    static QString KeyText(EditorCommand command);
    // Every command of the table, in declaration order.
    static QList<EditorCommand> AllCommands();
    // Whether `key` (as typed; the keypad flag does not count) is a key of
    // the table pressed alone, without Ctrl, Alt, Meta or Shift: the keys
    // that a focused text field keeps for itself.
    static bool IsSingleKey(QKeyCombination key);
};

}  // namespace vynoa
