#pragma once
// The piano roll's note actions: the seven note shortcuts (V, arrows,
// Shift+Up/Down, bound from EditorKeys; off while a lyric is typed, the
// moves also without a selection), the keyboard and menu moves of the
// selected notes (NoteMover, one step "音符位置、长度改变" with their curves),
// the breath toggle ("修改呼吸"), the note menu (cut, copy, paste, clone and
// split go to the clipboard; breath, lyrics, octaves) and the lyric dialog.
// The moves and the breath do nothing while a rendering pass reads the model.
//
// One per piano state, made and owned by it. UI thread only.

#include <QList>
#include <QObject>

#include <memory>

class QShortcut;
class QString;
class QWidget;

namespace vynoa {

class NoteMover;
class PianoState;
class SingNoteItem;

class PianoNoteActions : public QObject {
    Q_OBJECT
public:
    explicit PianoNoteActions(PianoState* state);
    ~PianoNoteActions() override;

    // The shortcuts, children of `view` (deleted with it).
    void CreateShortcuts(QWidget* view);
    // The view goes, and its shortcuts with it.
    void ForgetShortcuts() { shortcuts.clear(); }
    // The note shortcuts follow the selection and the lyric entry; menus
    // and tool bars re-ask the clipboard.
    void UpdateShortcuts();
    // In creation order: V, Up, Shift+Up, Down, Shift+Down, Left, Right.
    const QList<QShortcut*>& Shortcuts() const { return shortcuts; }

    // Moves the selected notes by `ticks` and `keys` as one step
    // "音符位置、长度改变", their curves along. Nothing while a rendering pass
    // reads the model.
    void MoveSelectedNotes(int ticks, int keys, bool snap);
    // Removes the breath before `item`'s note, or inserts one where there
    // is room (at most 0.3 s, at least 0.15 s), as one step "修改呼吸".
    // Nothing while a rendering pass reads the model.
    void ToggleBreath(SingNoteItem* item);
    // The note's context menu at the pointer (null: nothing).
    void ShowNoteMenu(SingNoteItem* item);
    // The modal lyric dialog titled `title`, showing the lyrics of the notes
    // from `from_index` on (continuations as "-"), all selected. The
    // confirmed text goes to those notes as one step; an empty one is
    // refused with a toast.
    void OpenLyricDialog(const QString& title, int from_index);

private:
    // The grid step at the first note the scene lists as selected.
    int SelectedSnapUnit() const;

    PianoState* const state;
    // The keyboard and menu moves.
    std::unique_ptr<NoteMover> mover;
    QList<QShortcut*> shortcuts;
};

}  // namespace vynoa
