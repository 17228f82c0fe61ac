#pragma once
// The lyric entry of the piano roll. While its edit mode is on, every note
// shows its pronunciation and a click on a lyric moves the editor there.
// Typed text, from the editor or the lyric dialog, is cut into words that
// go to consecutive notes as one undo step. Enter, Tab past the last note, a
// lost focus or a press outside the boxes end the edit with the box's text
// committed; Escape ends it with the box's text dropped. One per process, UI
// thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "models/module/ProcessSingleton.h"

class QLineEdit;

namespace vynoa {

class PianoState;
class TextEditItem;

class EditWordManager : public QObject {
    Q_OBJECT
public:
    static EditWordManager* GetInstance() { return ProcessSingleton<EditWordManager>::Get(); }

    // Emits EditModeChanged only on a change. Turning it off commits the
    // editor's text and every edit copy still waiting (pronunciations left
    // with Tab), as one undo step.
    void SetEditMode(bool edit_mode);
    bool IsEditMode() const { return edit_mode; }

    // Commits the text of the box being left, then moves the editor onto
    // `item` (null: out of the scene). A lyric box takes any text; a
    // pronunciation box at most 6 ASCII letters.
    void StartEdit(TextEditItem* item);
    // Commits the editor's text to the current box's note; `next` is the box
    // being entered (null when the edit ends). An empty text commits nothing.
    void CommitText(TextEditItem* next);
    // Tab: the same box of the next note; the end of the edit mode after the
    // last note.
    void EditNext();
    // The box that carries the editor, or null.
    TextEditItem* CurrentItem() const { return current; }
    // The one line editor (made on first use; deleted when the application
    // quits).
    QLineEdit* Editor();

    // A box is going away (its note removed, the pattern switched, the scene
    // destroyed): when it carries the editor, the editor leaves it and the
    // edit mode ends without a commit, since that may happen while the undo
    // stack runs a command.
    void ItemGone(TextEditItem* item);

    // The words of a typed text, one per note: each Han character
    // (U+4E00..U+9FA5), each digit and each "-" is a word; a run of latin
    // letters is one word, in lower case. Line feeds are dropped first, so a
    // word may run over a line break; any other character ends a run and is
    // dropped.
    static QStringList SplitWords(const QString& text);

    // Gives `words` to the notes of the open pattern in the order of their
    // start, from index `start` on, and commits them as one undo step
    // (nothing is pushed when nothing changed). A word equal to a note's
    // lyric leaves that note alone; "-" makes the previous note reach this
    // one; Han characters entered together are read in context. Extra words
    // are dropped; notes after the last word keep their lyrics.
    void ApplyWords(PianoState* state, int start, const QStringList& words);

    // A commit is waiting for the running rendering pass to end.
    bool HasHeldCommit() const { return !held.isNull(); }

signals:
    void EditModeChanged(bool edit_mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ProcessSingleton<EditWordManager>;
    EditWordManager();

    static constexpr int kPronunciationMaxLength = 6;

    // Ends the edit mode from a key or a lost focus, once the event that
    // asked is delivered (the editor's proxy may go with it).
    void EndLater();
    // Turns the waiting edit copies of `state`'s notes into one undo step;
    // while a rendering pass reads the model the step waits for its end, the
    // edit copies kept until then.
    void CommitEdits(PianoState* state);
    void OnPassFinished();
    // Makes the editor as wide as its text, never narrower than the note it
    // edits (nor than TextEditItem::kEditorWidth).
    void FitEditor();

    QPointer<QLineEdit> editor;
    bool edit_mode = false;
    TextEditItem* current = nullptr;
    // The state of the pattern being edited, for the final commit.
    QPointer<PianoState> state;
    // True while the editor moves between boxes: its focus loss then is no
    // end of the edit mode.
    bool moving = false;
    // The state whose commit waits for the running pass.
    QPointer<PianoState> held;
};

}  // namespace vynoa
