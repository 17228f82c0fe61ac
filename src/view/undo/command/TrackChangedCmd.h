#pragma once
// Adds a track to the work or removes it, with its pattern items, its head
// in the header column and its place in the audio engine. The command keeps
// the track alive, so an undone removal brings back the same object with
// its patterns; the engine gives it new ids. Interrupts the rendering pass
// in progress.

#include <memory>

#include "view/undo/VNUndoCmd.h"

namespace vynoa {

class Track;
class PatternItemsView;

class TrackChangedCmd : public VNUndoCmd {
public:
    TrackChangedCmd(PatternItemsView* view, std::shared_ptr<Track> track, QUndoCommand* parent = nullptr);

    // Removing (true) or adding (false) the track at row `index`; names the
    // command.
    void SetRemove(bool remove, int index);

    void undo() override;
    void redo() override;

private:
    void Add();
    void Remove();

    PatternItemsView* view;
    std::shared_ptr<Track> track;
    bool remove = false;
    int index = 0;
};

}  // namespace vynoa
