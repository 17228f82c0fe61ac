#pragma once
// Adds a pattern to a track or removes it, with its item in the track view
// and its place in the audio engine. The command keeps the pattern alive,
// so an undone removal brings back the same object with its notes and
// curves; it goes back at the end of its track's list (the list's order is
// not the patterns' order in time). A pattern that comes back is marked for
// rendering. Interrupts the rendering pass in progress. The creator names
// the command (or its macro).

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class Pattern;
class Track;
class PatternItemsView;

class PatternChangedCmd : public VNUndoCmd {
public:
    PatternChangedCmd(PatternItemsView* view, std::shared_ptr<Track> track, std::shared_ptr<Pattern> pattern,
                      QUndoCommand* parent = nullptr);

    // Removing (true) or adding (false) the pattern.
    void SetRemove(bool remove);

    void undo() override;
    void redo() override;

private:
    void Add();
    void Remove();

    PatternItemsView* view;
    std::shared_ptr<Track> track;
    std::shared_ptr<Pattern> pattern;
    bool remove = false;
};

}  // namespace vynoa
