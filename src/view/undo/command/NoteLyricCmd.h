/*
 * Holds the text of a note before and after an edit as two pairs, which redo and undo apply
 * through one shared method. The creator sets both pairs before pushing, since a pair left unset
 * is applied as empty strings.
 */
#pragma once
// Lyric and pronunciation of one note.

#include <QString>

#include <memory>

#include "view/undo/command/PianoUndoCmd.h"

namespace vynoa {

class Note;

class NoteLyricCmd : public PianoUndoCmd {
public:
    NoteLyricCmd(NoteItemsView* view, std::shared_ptr<Note> note, QUndoCommand* parent);

    void SetNewLyric(const QString& lyric, const QString& pronunciation);
    void SetOldLyric(const QString& lyric, const QString& pronunciation);

    void redo() override;
    void undo() override;

private:
    void Apply(const QString& lyric, const QString& pronunciation);

    std::shared_ptr<Note> note;
    QString old_lyric;
    QString old_pronunciation;
    QString new_lyric;
    QString new_pronunciation;
};

}  // namespace vynoa
