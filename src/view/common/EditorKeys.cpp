/*
 * Answers which keys trigger an editor command, and whether a typed key is one of the table's
 * unmodified keys. Bindings holds the whole table in one switch and builds its lists afresh on
 * each call; nothing is stored. KeyText takes its text from there, and IsSingleKey searches it by
 * walking AllCommands, so a key changed in the switch changes in both.
 */
#include "view/common/EditorKeys.h"

namespace vynoa {

namespace {

QKeySequence Ctrl(Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier, key));
}

QKeySequence CtrlShift(Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, key));
}

QKeySequence Shift(Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::ShiftModifier, key));
}

QList<QKeySequence> Key(Qt::Key key) {
    return {QKeySequence(key)};
}

}  // namespace

QList<QKeySequence> EditorKeys::Bindings(EditorCommand command) {
    // Without a default case the compiler can warn about a command that has no entry here.
    switch (command) {
        case EditorCommand::kNew:
            return {Ctrl(Qt::Key_N)};
        case EditorCommand::kOpen:
            return {Ctrl(Qt::Key_O)};
        case EditorCommand::kSave:
            return {Ctrl(Qt::Key_S)};
        case EditorCommand::kSaveAs:
            return {CtrlShift(Qt::Key_S)};
        case EditorCommand::kQuit:
            // Closing the editor passes the save prompt; no key does it by
            // accident.
            return {};
        case EditorCommand::kPreferences:
            return {Ctrl(Qt::Key_Comma)};
        case EditorCommand::kSelectAll:
            return {Ctrl(Qt::Key_A)};
        case EditorCommand::kDeselect:
            return Key(Qt::Key_Escape);
        case EditorCommand::kUndo:
            return {Ctrl(Qt::Key_Z)};
        case EditorCommand::kRedo:
            // Order matters where a command has two keys: KeyText shows the first, so redo reads
            // "Ctrl+Y".
            return {Ctrl(Qt::Key_Y), CtrlShift(Qt::Key_Z)};
        case EditorCommand::kCut:
            return {Ctrl(Qt::Key_X)};
        case EditorCommand::kCopy:
            return {Ctrl(Qt::Key_C)};
        case EditorCommand::kPaste:
            return {Ctrl(Qt::Key_V)};
        case EditorCommand::kClone:
            return {Ctrl(Qt::Key_D)};
        case EditorCommand::kDelete:
            return {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)};
        case EditorCommand::kSplit:
            return {Ctrl(Qt::Key_E)};
        case EditorCommand::kPlayPause:
            return Key(Qt::Key_Space);
        case EditorCommand::kSnap:
            // The backquote key types a middle dot with a Chinese input
            // method on; either way it switches snapping.
            return {QKeySequence(Qt::Key_QuoteLeft), QKeySequence(Qt::Key_periodcentered)};
        case EditorCommand::kGrid4:
            // The digit is the division's rank, not its size: 1 chooses kGrid4, while 4 chooses
            // kGrid32.
            return Key(Qt::Key_1);
        case EditorCommand::kGrid8:
            return Key(Qt::Key_2);
        case EditorCommand::kGrid16:
            return Key(Qt::Key_3);
        case EditorCommand::kGrid32:
            return Key(Qt::Key_4);
        case EditorCommand::kGrid64:
            return Key(Qt::Key_5);
        case EditorCommand::kGrid128:
            return Key(Qt::Key_6);
        case EditorCommand::kTriplets:
            return Key(Qt::Key_T);
        case EditorCommand::kPitchMode:
            return Key(Qt::Key_Q);
        case EditorCommand::kPhonemeMode:
            return Key(Qt::Key_W);
        case EditorCommand::kParamsMode:
            // No clash with kSplit: Ctrl+E and a bare E are different sequences. V and Ctrl+V
            // coexist the same way.
            return Key(Qt::Key_E);
        case EditorCommand::kPointerTool:
            return Key(Qt::Key_F1);
        case EditorCommand::kPenTool:
            return Key(Qt::Key_F2);
        case EditorCommand::kEraserTool:
            return Key(Qt::Key_F3);
        case EditorCommand::kCutTool:
            return Key(Qt::Key_F4);
        case EditorCommand::kAnchorTool:
            return Key(Qt::Key_F5);
        case EditorCommand::kVibratoTool:
            return Key(Qt::Key_F6);
        case EditorCommand::kBreath:
            return Key(Qt::Key_V);
        case EditorCommand::kSemitoneUp:
            return Key(Qt::Key_Up);
        case EditorCommand::kOctaveUp:
            return {Shift(Qt::Key_Up)};
        case EditorCommand::kSemitoneDown:
            return Key(Qt::Key_Down);
        case EditorCommand::kOctaveDown:
            return {Shift(Qt::Key_Down)};
        case EditorCommand::kStepLeft:
            return Key(Qt::Key_Left);
        case EditorCommand::kStepRight:
            return Key(Qt::Key_Right);
    }
    // Reached only by a value that is no enumerator; it then counts as a command without a key.
    return {};
}

QString EditorKeys::KeyText(EditorCommand command) {
    const QList<QKeySequence> bindings = Bindings(command);
    // first() must not be called on an empty list, which kQuit returns.
    return bindings.isEmpty() ? QString() : bindings.first().toString(QKeySequence::PortableText);
}

QList<EditorCommand> EditorKeys::AllCommands() {
    QList<EditorCommand> commands;
    // Relies on the enumerators being consecutive, with kNew first and kStepRight last. A command
    // declared after kStepRight would be left out here, and IsSingleKey would then miss its keys.
    for (int i = static_cast<int>(EditorCommand::kNew); i <= static_cast<int>(EditorCommand::kStepRight); ++i) {
        commands.append(static_cast<EditorCommand>(i));
    }
    return commands;
}

bool EditorKeys::IsSingleKey(QKeyCombination key) {
    // A digit from the keypad carries the keypad flag, and sequences compare with their modifiers.
    // Without the mask, keypad 1 would not equal the plain 1 bound to kGrid4.
    const QKeySequence typed(QKeyCombination(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key()));
    // Shift+Up is in the table as kOctaveUp, yet gives false here because it is not pressed alone.
    if (typed[0].keyboardModifiers() != Qt::NoModifier) {
        return false;
    }
    for (const EditorCommand command : AllCommands()) {
        // Modifiers are ruled out by now, so only bare bindings can match: Z gives false, as the
        // table has it only with Ctrl, while Q gives true through kPitchMode.
        if (Bindings(command).contains(typed)) {
            return true;
        }
    }
    return false;
}

}  // namespace vynoa
