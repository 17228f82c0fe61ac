#pragma once
// The lyric entry of the piano roll. While its edit mode is on, every note
// shows its pronunciation and a click on a lyric moves the editor there.
// Typed text, from the editor or the lyric dialog, is cut into words that
// go to consecutive notes as one undo step. One per process, UI thread only.

#include <QObject>
#include <QString>
#include <QStringList>

#include "models/module/ProcessSingleton.h"

namespace vynoa {

class PianoState;

class EditWordManager : public QObject {
    Q_OBJECT
public:
    static EditWordManager* GetInstance() { return ProcessSingleton<EditWordManager>::Get(); }

    // Emits EditModeChanged only on a change.
    void SetEditMode(bool edit_mode);
    bool IsEditMode() const { return edit_mode; }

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

signals:
    void EditModeChanged(bool edit_mode);

private:
    friend class ProcessSingleton<EditWordManager>;
    EditWordManager() = default;

    bool edit_mode = false;
};

}  // namespace vynoa
