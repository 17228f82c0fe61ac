/*
 * Answers which keys run an editor command and how those keys are spelled for display. One switch
 * in Bindings holds the whole mapping, and the two text methods derive their strings from it, so a
 * key changed there changes for the actions and for the displayed text together. No state is kept:
 * the lists are built anew on each call.
 */
#include "view/create/EditorKeys.h"

#include <QStringList>

namespace vynoa {

namespace {

// The platform's first binding of a standard key (none: empty list).
QList<QKeySequence> First(QKeySequence::StandardKey key) {
    // QList::first() needs a non-empty list, and a platform may define no key for a standard
    // action, so emptiness is tested before the first binding is taken.
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    return bindings.isEmpty() ? QList<QKeySequence>() : QList<QKeySequence>{bindings.first()};
}

QKeySequence Ctrl(Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier, key));
}

}  // namespace

QList<QKeySequence> EditorKeys::Bindings(EditorCommand command) {
    switch (command) {
        case EditorCommand::kNew:
            return First(QKeySequence::New);
        case EditorCommand::kOpen:
            return First(QKeySequence::Open);
        case EditorCommand::kSave:
            return First(QKeySequence::Save);
        case EditorCommand::kSaveAs:
            return First(QKeySequence::SaveAs);
        case EditorCommand::kQuit:
            // Closing the editor passes the save prompt; no key does it by
            // accident.
            return {};
        case EditorCommand::kPreferences:
            return First(QKeySequence::Preferences);
        case EditorCommand::kSelectAll:
            return First(QKeySequence::SelectAll);
        case EditorCommand::kDeselect:
            return First(QKeySequence::Cancel);
        case EditorCommand::kUndo:
            return First(QKeySequence::Undo);
        case EditorCommand::kRedo:
            // The order matters because KeyText takes the first entry: it gives "Ctrl+Y", while
            // AllKeysText with "/" as separator gives "Ctrl+Y/Ctrl+Shift+Z".
            return {Ctrl(Qt::Key_Y), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))};
        case EditorCommand::kCut:
            return First(QKeySequence::Cut);
        case EditorCommand::kCopy:
            return First(QKeySequence::Copy);
        case EditorCommand::kPaste:
            return First(QKeySequence::Paste);
        case EditorCommand::kClone:
            return {Ctrl(Qt::Key_D)};
        case EditorCommand::kDelete:
            // Backspace is appended to whatever First returns, so it stays bound even where the
            // platform has no Delete binding.
            return First(QKeySequence::Delete) << QKeySequence(Qt::Key_Backspace);
        case EditorCommand::kSplit:
            return {Ctrl(Qt::Key_E)};
    }
    return {};
}

QString EditorKeys::KeyText(EditorCommand command) {
    const QList<QKeySequence> bindings = Bindings(command);
    return bindings.isEmpty() ? QString() : bindings.first().toString(QKeySequence::PortableText);
}

QString EditorKeys::AllKeysText(EditorCommand command, const QString& separator) {
    QStringList texts;
    for (const QKeySequence& key : Bindings(command)) {
        texts << key.toString(QKeySequence::PortableText);
    }
    return texts.join(separator);
}

QList<EditorCommand> EditorKeys::AllCommands() {
    QList<EditorCommand> commands;
    // Relies on the enumerators having consecutive values, with kNew first and kSplit last; a
    // command declared after kSplit would be left out.
    for (int i = static_cast<int>(EditorCommand::kNew); i <= static_cast<int>(EditorCommand::kSplit); ++i) {
        commands.append(static_cast<EditorCommand>(i));
    }
    return commands;
}

}  // namespace vynoa
