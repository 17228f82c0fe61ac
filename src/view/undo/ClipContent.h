#pragma once
// The clipboard's copied material: deep copies of notes (with the curve
// stretch under them), patterns (tagged with their track's row) or tracks,
// made at copy time, so later edits of the sources never reach it and it can
// be pasted any number of times. Its kind is told in the clipboard's focus
// values (VNClipBoard::FocusType: 1 tracks, 2 patterns, 3 notes, 0 nothing).
// A content stack keeps the content around a clone, which copies and pastes
// through the content itself. Held by VNClipBoard; UI thread only.

#include <QList>

#include <memory>
#include <variant>

namespace vynoa {

class CurveContainer;
class Note;
class NoteClipView;
class Pattern;
class Track;

class ClipContent {
public:
    // Copied notes: sorted by start, with the three curves of the stretch
    // they cover in the pattern they came from (null when that stretch
    // starts at or past the pattern's real duration).
    struct NoteContent {
        QList<std::shared_ptr<Note>> notes;
        std::shared_ptr<CurveContainer> curves;
    };
    // Tracks, patterns (tagged with their track's row), notes, or nothing.
    using Content = std::variant<QList<std::shared_ptr<Track>>, QList<std::shared_ptr<Pattern>>, NoteContent,
                                 std::monostate>;

    // The kind, in focus-type values (0: nothing).
    int Type() const { return type; }
    const Content& Get() const { return content; }
    int StackSize() const { return static_cast<int>(stack.size()); }

    // ---- Copying (an empty list, or one of nothing copyable, changes
    // nothing) ----
    // Copies of `notes` sorted by start, and the curves of `view`'s open
    // pattern from the first start to the latest end among them; type 3.
    void CopyNotes(const QList<std::shared_ptr<Note>>& notes, const NoteClipView* view);
    // Copies in the given order, each tagged with its source track's row in
    // the open work (-1 when not found); type 2.
    void CopyPatterns(const QList<std::shared_ptr<Pattern>>& patterns);
    // Copies in the given order; type 1.
    void CopyTracks(const QList<std::shared_ptr<Track>>& tracks);

    // Saves the content (the same copies, not new ones) on the stack; Pop
    // makes the last saved content current again and does nothing when none
    // is saved.
    void Push();
    void Pop();
    // Back to the start: no copied material, nothing saved (type 0).
    void Clear();

private:
    struct Saved {
        int type = 0;
        Content content;
    };

    int type = 0;
    Content content;
    QList<Saved> stack;
};

}  // namespace vynoa
