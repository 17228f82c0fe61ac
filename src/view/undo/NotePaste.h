#pragma once
// The clipboard's note content into the piano roll, and the split of a note
// at the play cursor: each one undo step through the roll's NoteClipView
// (a refused one changes nothing and answers false; the caller shows the
// refusal). Called by VNClipBoard; UI thread only.

namespace vynoa {

class ClipContent;
class NoteClipView;

class NotePaste {
public:
    // One step "粘贴音符" (or "克隆音符") adding fresh copies of the content
    // notes and writing the content curves under them: the first note at the
    // play cursor, or, for a clone, the group right after the latest end of
    // the copied notes. False, with nothing changed, without note content,
    // without an open pattern, or while the cursor lies before the open
    // pattern or past its real duration.
    static bool Paste(const ClipContent& content, NoteClipView* view, bool clone);
    // One step "分割音符" cutting the first selected note (scene order) that
    // the play cursor lies strictly inside: it ends at the cursor and a copy
    // with lyric and pronunciation "-" takes the rest. False, with nothing
    // changed, when no selected note holds the cursor.
    static bool Split(NoteClipView* view);
};

}  // namespace vynoa
