#pragma once
// The clipboard's pattern and track content into the track view, and the
// split of patterns at the play cursor: each one undo step through the
// view's PatternClipView (a refused one changes nothing and answers false;
// the caller shows the refusal). Called by VNClipBoard; UI thread only.

#include <QCoreApplication>

namespace vynoa {

class ClipContent;
class PatternClipView;

class PatternPaste {
    Q_DECLARE_TR_FUNCTIONS(PatternPaste)

public:
    // One step "粘贴分片" (or "克隆分片") adding fresh copies of the content
    // patterns. They keep their rows apart: the topmost goes to the first
    // selected track (below the last track when none is selected), and a
    // pattern whose row lies past the track list gets a new track of its
    // kind. A paste puts the earliest audible start on the play cursor and
    // keeps the singing patterns' spacing, while every audio pattern starts
    // its audible part at the cursor; a clone follows each source's audible
    // end. Audio patterns keep their lengths in seconds. The song grows to
    // hold the copies; afterwards exactly they are selected, so that the
    // next operation (a delete, a move) takes what was pasted. False, with
    // nothing changed, without pattern content or when a pattern would land
    // on a track of the other kind.
    static bool PastePatterns(const ClipContent& content, PatternClipView* view, bool clone);
    // One step "粘贴轨道" appending fresh copies of the content tracks below
    // the last track; afterwards exactly they are selected. False, with
    // nothing changed, without track content or when the work would hold
    // more tracks than the view's limit.
    static bool PasteTracks(const ClipContent& content, PatternClipView* view);
    // One step "分割分片" splitting every selected pattern whose audible
    // window holds the play cursor more than a quarter note inside on both
    // sides: the pattern's window ends at the cursor and a copy with the
    // whole content sounds from there to the old end. False, with nothing
    // changed, when no selected pattern holds the cursor so.
    static bool Split(PatternClipView* view);
};

}  // namespace vynoa
